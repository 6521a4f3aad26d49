#include "ui/editor/builder/MacroBuilderControls.h"

#include "ui/library/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>

#include <cmath>

GrowingTextEdit::GrowingTextEdit(const QString &placeholder, QWidget *parent)
    : QPlainTextEdit(parent)
{
    setPlaceholderText(placeholder);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        &GrowingTextEdit::fitHeight);
    fitHeight();
}

void GrowingTextEdit::fitHeight()
{
    // The plain-text layout measures its size in lines, wrapped lines included.
    const int lines = qBound(2, int(std::ceil(document()->documentLayout()->documentSize().height())), 4);
    const int margins = 2 * frameWidth() + int(std::ceil(2 * document()->documentMargin()));
    setFixedHeight(lines * fontMetrics().lineSpacing() + margins);
}

void SubmitLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit submitted();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

WholeNumberField::WholeNumberField(const QString &placeholder, QWidget *parent)
    : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (const std::optional<qint64> value = number())
            emit numberEdited(*value);
    });
}

std::optional<qint64> WholeNumberField::number() const
{
    bool ok = false;
    const qint64 value = QLocale().toLongLong(text().trimmed(), &ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

void WholeNumberField::showNumber(qint64 value)
{
    const std::optional<qint64> shown = number();
    if (shown == value || (!shown && hasFocus()))
        return;
    setText(QLocale().toString(value));
}

namespace MacroBuilderControls {

QLineEdit *textField(const QString &placeholder, const QString &objectName, bool monospaced)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setObjectName(objectName);
    if (monospaced) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(field->font().pointSizeF());
        field->setFont(font);
    }
    return field;
}

QCheckBox *toggle(const QString &text, const QString &objectName)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(objectName);
    return box;
}

QComboBox *picker(const QString &title, const QStringList &names, const QString &objectName)
{
    auto *box = new QComboBox;
    box->addItems(names);
    box->setObjectName(objectName);
    box->setAccessibleName(title);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

QLabel *secondaryLabel(const QString &text, const QFont &font)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QPushButton *stripButton(const QString &text, const QString &objectName)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    QFont font = Theme::Font::appCaption2();
    button->setFont(font);
    const int height = QFontMetrics(font).height() + 6;
    button->setFixedHeight(height);
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0 6px; }"));
    return button;
}

QWidget *scrollingStrip(const QString &caption, QHBoxLayout **buttons)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(secondaryLabel(caption, Theme::Font::appCaption2()));
    *buttons = layout;

    auto *scroll = new QScrollArea;
    scroll->setWidget(row);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(row->sizeHint().height() + 8);
    // The buttons in it take the keyboard; the strip itself only scrolls.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAccessibleName(caption);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return scroll;
}

QIcon symbol(const QString &symbolName)
{
    struct Mapping
    {
        const char *symbolName;
        const char *iconName;
        QStyle::StandardPixmap fallback;
    };
    static const Mapping mappings[] = {
        {"character.cursor.ibeam", "insert-text", QStyle::SP_FileDialogDetailedView},
        {"list.bullet.rectangle", "view-list-details", QStyle::SP_FileDialogListView},
        {"checkmark.square", "checkbox", QStyle::SP_DialogApplyButton},
        {"calendar.badge.clock", "x-office-calendar", QStyle::SP_FileDialogInfoView},
        {"arrow.triangle.branch", "code-fork", QStyle::SP_ArrowRight},
        {"sparkles", "tools-wizard", QStyle::SP_DesktopIcon},
        {"wrench.and.screwdriver", "applications-utilities", QStyle::SP_ComputerIcon},
        {"eye", "view-visible", QStyle::SP_FileDialogContentsView},
        {"selection.pin.in.out", "edit-select-all", QStyle::SP_FileDialogDetailedView},
        {"star", "non-starred", QStyle::SP_DialogNoButton},
        {"star.fill", "starred", QStyle::SP_DialogYesButton},
        {"minus.circle.fill", "list-remove", QStyle::SP_DialogDiscardButton},
        {"plus.circle.fill", "list-add", QStyle::SP_FileDialogNewFolder},
    };
    for (const Mapping &mapping : mappings) {
        if (symbolName == QLatin1StringView(mapping.symbolName))
            return Theme::symbol(QString::fromLatin1(mapping.iconName), mapping.fallback);
    }
    return {};
}

} // namespace MacroBuilderControls
