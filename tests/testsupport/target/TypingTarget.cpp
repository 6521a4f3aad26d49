// A small application for end-to-end tests: a text field, a password field,
// a multi-line editor and a rich editor, published over AT-SPI. It reports on
// standard output, one line each and stamped with the monotonic clock, when
// it is ready, which field has the focus, every change of a field's text (the
// rich editor's as Markdown) and the formats each paste into the rich editor
// offered ("offered <format>,<format>") and every key press it receives
// ("key <X11 key code>"); it takes commands on standard input:
//   focus <field>                 activates the window and focuses the field
//                                 ("window" focuses the window itself)
//   set <field> <text>            replaces the field's text
//   select <field> <start> <end>  selects characters start..end
//   where <field>                 reports "at <field> <x> <y>", the field's
//                                 centre on the screen, for a click into it
//   copy [text]                   puts text, HTML, a PNG image and a private
//                                 type on the clipboard (ownedClipboard()); with
//                                 "text", only the text and the HTML
//   setclipboard <text>           puts the text on the clipboard
//   clipboard                     reports "clipboard <text>", the
//                                 clipboard's text
//   font <family> <size>          makes that the rich editor's document font
//   fonts                         reports "fonts <font>,<font>", the fonts
//                                 the rich editor's text is shown in, each
//                                 as "<family> <size> <colour>" (colour
//                                 "default" where the text sets none)
//   crowd <count>                 puts that many labels above the fields, so
//                                 that the window holds thousands of
//                                 accessible elements before them
//   grab                          focuses the password field and takes the
//                                 keyboard grab, as a system prompt does
//   quiet                         announces nothing over AT-SPI from now on,
//                                 as an application whose accessibility
//                                 missed its listeners; its elements still
//                                 answer
// Texts on both sides are percent-encoded so that each stays on one line.

#include "CommandInput.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <iostream>

namespace {

// Each report starts with the time it was made on the monotonic clock, in
// nanoseconds, so that a benchmark can tell when a text arrived.
void report(const QString &line)
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::cout << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << ' ' << line.toStdString()
              << std::endl;
}

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString decoded(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toLatin1());
}

// What "copy" offers, one entry per format.
QList<std::pair<QString, QByteArray>> ownedClipboard()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {{QStringLiteral("text/plain"), "The target's text"},
        {QStringLiteral("text/html"), "<p>The target's <b>text</b></p>"}, {QStringLiteral("image/png"), png},
        {QStringLiteral("application/x-verbatix-private"), QByteArray::fromHex("70726976617465000102ff")}};
}

// Takes rich text from the clipboard and reports which formats each paste
// offered, so that a test can tell a rich paste from a plain one.
class RichEditor final : public QTextEdit
{
public:
    using QTextEdit::QTextEdit;

protected:
    void insertFromMimeData(const QMimeData *source) override
    {
        report(QStringLiteral("offered ") + encoded(source->formats().join(QLatin1Char(','))));
        QTextEdit::insertFromMimeData(source);
    }
};

// Reports each key press once, as its window receives it (before it goes on
// to the focused widget and maybe its parents).
class KeyReporter final : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWindowType())
            report(QStringLiteral("key %1").arg(static_cast<QKeyEvent *>(event)->nativeScanCode()));
        return false;
    }
};

class TargetWindow final : public QWidget
{
public:
    TargetWindow()
    {
        setWindowTitle(QStringLiteral("Typing target"));
        // The window itself can hold the focus, so that focusing a field is
        // always a change that the accessibility layer reports.
        setObjectName(QStringLiteral("window"));
        setFocusPolicy(Qt::StrongFocus);
        auto *layout = new QVBoxLayout(this);
        m_textField->setObjectName(QStringLiteral("textField"));
        m_passwordField->setObjectName(QStringLiteral("passwordField"));
        m_passwordField->setEchoMode(QLineEdit::Password);
        m_editor->setObjectName(QStringLiteral("editor"));
        m_richEditor->setObjectName(QStringLiteral("richEditor"));
        for (QWidget *field : {static_cast<QWidget *>(m_textField), static_cast<QWidget *>(m_passwordField),
                 static_cast<QWidget *>(m_editor), static_cast<QWidget *>(m_richEditor)})
            layout->addWidget(field);
        for (QLineEdit *field : {m_textField, m_passwordField}) {
            connect(field, &QLineEdit::textChanged, this, [field](const QString &text) {
                report(QStringLiteral("text %1 %2").arg(field->objectName(), encoded(text)));
            });
        }
        connect(m_editor, &QPlainTextEdit::textChanged, this,
            [this] { report(QStringLiteral("text editor %1").arg(encoded(m_editor->toPlainText()))); });
        connect(m_richEditor, &QTextEdit::textChanged, this, [this] {
            report(QStringLiteral("text richEditor %1").arg(encoded(m_richEditor->toMarkdown().trimmed())));
        });
        connect(qApp, &QApplication::focusChanged, this, [](QWidget *, QWidget *now) {
            if (now)
                report(QStringLiteral("focus %1").arg(now->objectName()));
        });
    }

    void perform(const QStringList &command)
    {
        if (command.value(0) == QLatin1String("copy") && command.size() <= 2) {
            const bool onlyText = command.value(1) == QLatin1String("text");
            auto *data = new QMimeData;
            for (const auto &[format, bytes] : ownedClipboard()) {
                if (!onlyText || format.startsWith(QLatin1String("text/")))
                    data->setData(format, bytes);
            }
            QGuiApplication::clipboard()->setMimeData(data);
            report(QStringLiteral("done ") + command.join(QLatin1Char(' ')));
            return;
        }
        if (command.size() == 2 && command[0] == QLatin1String("setclipboard")) {
            QGuiApplication::clipboard()->setText(decoded(command[1]));
            report(QStringLiteral("done ") + command.join(QLatin1Char(' ')));
            return;
        }
        if (command.size() == 2 && command[0] == QLatin1String("crowd")) {
            addCrowd(command[1].toInt());
            report(QStringLiteral("done ") + command.join(QLatin1Char(' ')));
            return;
        }
        if (command == QStringList {QStringLiteral("quiet")}) {
            QAccessible::installUpdateHandler([](QAccessibleEvent *) {});
            report(QStringLiteral("done quiet"));
            return;
        }
        if (command == QStringList {QStringLiteral("grab")}) {
            activateWindow();
            m_passwordField->setFocus();
            m_passwordField->grabKeyboard();
            report(QStringLiteral("done grab"));
            return;
        }
        if (command.size() == 3 && command[0] == QLatin1String("font")) {
            m_richEditor->document()->setDefaultFont(QFont(decoded(command[1]), command[2].toInt()));
            report(QStringLiteral("done ") + command.join(QLatin1Char(' ')));
            return;
        }
        if (command == QStringList {QStringLiteral("fonts")}) {
            report(QStringLiteral("fonts ") + encoded(richEditorFonts().join(QLatin1Char(','))));
            report(QStringLiteral("done fonts"));
            return;
        }
        if (command == QStringList {QStringLiteral("clipboard")}) {
            report(QStringLiteral("clipboard ") + encoded(QGuiApplication::clipboard()->text()));
            report(QStringLiteral("done clipboard"));
            return;
        }
        QWidget *field = command.size() < 2 ? nullptr
            : command[1] == objectName()    ? this
                                            : findChild<QWidget *>(command[1]);
        if (!field) {
            report(QStringLiteral("error unknown field"));
            return;
        }
        if (command[0] == QLatin1String("focus") && command.size() == 2) {
            activateWindow();
            field->setFocus();
        } else if (command[0] == QLatin1String("set") && command.size() <= 3) {
            const QString text = command.size() == 3 ? decoded(command[2]) : QString();
            if (auto *line = qobject_cast<QLineEdit *>(field))
                line->setText(text);
            else if (field == m_richEditor)
                m_richEditor->setMarkdown(text);
            else
                m_editor->setPlainText(text);
        } else if (command[0] == QLatin1String("select") && command.size() == 4) {
            select(field, command[2].toInt(), command[3].toInt());
        } else if (command[0] == QLatin1String("where") && command.size() == 2) {
            const QPoint centre = field->mapToGlobal(field->rect().center());
            report(QStringLiteral("at %1 %2 %3").arg(command[1]).arg(centre.x()).arg(centre.y()));
        } else {
            report(QStringLiteral("error unknown command"));
            return;
        }
        report(QStringLiteral("done ") + command.join(QLatin1Char(' ')));
    }

private:
    // Each text fragment's font as shown: what it sets over the document's.
    QStringList richEditorFonts() const
    {
        const QTextDocument &document = *m_richEditor->document();
        QStringList fonts;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                const QTextCharFormat format = fragment.fragment().charFormat();
                const QFont shown = format.font().resolve(document.defaultFont());
                const QString colour = format.hasProperty(QTextFormat::ForegroundBrush)
                    ? format.foreground().color().name()
                    : QStringLiteral("default");
                const QString font = QStringLiteral("%1 %2 %3").arg(shown.family()).arg(shown.pointSizeF()).arg(colour);
                if (!fonts.contains(font))
                    fonts.append(font);
            }
        }
        return fonts;
    }

    void addCrowd(int count)
    {
        auto *crowd = new QScrollArea(this);
        auto *labels = new QWidget;
        auto *column = new QVBoxLayout(labels);
        for (int i = 0; i < count; ++i)
            column->addWidget(new QLabel(QStringLiteral("Label %1").arg(i)));
        crowd->setWidget(labels);
        crowd->setMaximumHeight(80);
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, crowd);
    }

    void select(QWidget *field, int start, int end)
    {
        if (auto *line = qobject_cast<QLineEdit *>(field)) {
            line->setSelection(start, end - start);
            return;
        }
        QTextCursor cursor = m_editor->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        m_editor->setTextCursor(cursor);
    }

    QLineEdit *m_textField = new QLineEdit(this);
    QLineEdit *m_passwordField = new QLineEdit(this);
    QPlainTextEdit *m_editor = new QPlainTextEdit(this);
    RichEditor *m_richEditor = new RichEditor(this);
};

} // namespace

int main(int argc, char **argv)
{
    // Published over AT-SPI whatever the desktop's setting says.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication application(argc, argv);
    KeyReporter keys;
    application.installEventFilter(&keys);
    TargetWindow window;
    window.show();
    window.activateWindow();
    window.setFocus();

    const CommandInput input([&window](const QStringList &command) { window.perform(command); });
    report(QStringLiteral("ready %1").arg(window.winId()));
    return application.exec();
}
