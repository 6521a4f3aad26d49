#pragma once

// The host programs' side of HostProgram: commands come in through a
// CommandInput, one a line; reports go out on standard output, one a line,
// with texts that may hold spaces percent-encoded.

#include "testsupport/target/CommandInput.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPoint>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <iostream>

inline void report(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

inline QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

inline QString decoded(const QString &word)
{
    return QUrl::fromPercentEncoding(word.toLatin1());
}

// "at <word> <x> <y>": where the point `local` of `widget` is on the screen.
inline void reportAt(const QString &word, const QWidget &widget, const QPoint &local)
{
    const QPoint global = widget.mapToGlobal(local);
    report(QStringLiteral("at %1 %2 %3").arg(word).arg(global.x()).arg(global.y()));
}

// The answer to "where <word>": the centre of `widget` on the screen, or an
// error without one.
inline void reportCentre(const QString &word, const QWidget *widget)
{
    if (widget)
        reportAt(word, *widget, widget->rect().center());
    else
        report(QStringLiteral("error no widget"));
}

// The visible widget of that name in a shown window of the program, the
// window itself included; null when there is none.
inline QWidget *visibleWidget(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (top->objectName() == name)
            return top;
        for (QWidget *widget : top->findChildren<QWidget *>(name)) {
            if (widget->isVisible())
                return widget;
        }
    }
    return nullptr;
}

// The answer to "text <word>": "text <word> <text>", the text of `widget`
// when it is a line or plain text field; an empty text leaves no last word.
inline void reportText(const QString &word, const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        report(QStringLiteral("text %1 %2").arg(word, encoded(line->text())));
    else if (const auto *text = qobject_cast<const QPlainTextEdit *>(widget))
        report(QStringLiteral("text %1 %2").arg(word, encoded(text->toPlainText())));
    else
        report(QStringLiteral("error no text field"));
}

// The answer to "keys <word>": "keys <word> 1" while typed keys go straight
// to the visible widget of that name: it has the focus in the focused window
// and no popup, such as a list of completions, takes them first; else
// "keys <word> 0".
inline void reportKeysGoTo(const QString &word, const QWidget *widget)
{
    const bool straight = widget && widget == QApplication::focusWidget() && !QApplication::activePopupWidget()
        && widget->window()->windowHandle() == QGuiApplication::focusWindow();
    report(QStringLiteral("keys %1 %2").arg(word).arg(straight ? 1 : 0));
}

// "screenshot <word>" once `picture` is saved as a PNG at `path`, else an
// error.
inline void reportSaved(const QPixmap &picture, const QString &path, const QString &word)
{
    report(picture.save(path, "PNG") ? QStringLiteral("screenshot ") + word : QStringLiteral("error not saved"));
}

// "focus <object name>" each time the keyboard focus moves to a control of
// the program, "focus -" for one without a name.
inline void reportFocusChanges()
{
    QObject::connect(qApp, &QApplication::focusChanged, [](QWidget *, QWidget *now) {
        if (now)
            report(u"focus "_qs + (now->objectName().isEmpty() ? u"-"_qs : now->objectName()));
    });
}

// "shown <object name> <window>" each time a window of the program becomes
// the focused one.
inline void reportFocusedWindows()
{
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [](QWindow *focused) {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (focused && widget->windowHandle() == focused)
                report(QStringLiteral("shown %1 %2").arg(widget->objectName()).arg(focused->winId()));
        }
    });
}

// Reports `line` once the window manager has framed, placed and activated
// the shown `window` (at once when it is active already): a position
// reported earlier may still move by the frame, and keys sent earlier may go
// elsewhere.
inline void reportWhenActive(QWidget &window, const QString &line)
{
    if (window.windowHandle() && window.windowHandle() == QGuiApplication::focusWindow()) {
        report(line);
        return;
    }
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &window,
        [&window, line, isReported = false](QWindow *focused) mutable {
            if (isReported || !focused || focused != window.windowHandle())
                return;
            isReported = true;
            report(line);
        });
}

// Shows the window and reports "ready" once it is active.
inline void showAndReportReadyWhenActive(QWidget &window)
{
    reportWhenActive(window, QStringLiteral("ready"));
    window.show();
}
