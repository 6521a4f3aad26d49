#include "ui/editor/builder/MacroBuilderPopover.h"

#include "macros/DateEnvironment.h"
#include "ui/editor/builder/DateAndConditionForms.h"
#include "ui/editor/builder/FillInForms.h"
#include "ui/editor/builder/PromptAndUtilityForms.h"
#include "ui/library/Theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

using namespace MacroBuilderControls;

namespace {

constexpr int formAreaMaximumHeight = 260;

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel *symbolLabel(const QString &name, int size)
{
    auto *label = new QLabel;
    label->setPixmap(symbol(name).pixmap(size, size));
    return label;
}

} // namespace

MacroBuilderPopover::MacroBuilderPopover(const QString &existingSnippetContent, const QString &selectedText,
    const QList<Snippet> &availableSnippets, bool allowSystemWritingTools,
    std::function<void(const QString &)> onInsert, std::function<void()> onCancel, QWidget *parent)
    // A window of its own rather than a Qt pop-up: the accessibility bus
    // lists an application's windows but leaves pop-ups out.
    : QDialog(parent, Qt::Dialog)
    , m_state({existingSnippetContent, selectedText, availableSnippets, allowSystemWritingTools})
    , m_onInsert(std::move(onInsert))
    , m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("macro-builder-popover"));
    setWindowTitle(QStringLiteral("Guided Macro Builder"));
    setAccessibleName(windowTitle());
    setFixedWidth(popoverWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    column->setSizeConstraint(QLayout::SetFixedSize);

    column->addWidget(header());

    auto *kindRow = new QHBoxLayout;
    m_kindPicker = new QComboBox;
    m_kindPicker->setObjectName(QStringLiteral("macro-builder-kind-picker"));
    m_kindPicker->setAccessibleName(QStringLiteral("Macro Type"));
    for (const MacroBuilderKind kind : allCases<MacroBuilderKind>())
        m_kindPicker->addItem(symbol(symbolName(kind)), title(kind));
    connect(m_kindPicker, &QComboBox::activated, this, [this](int index) {
        const MacroBuilderKind kind = allCases<MacroBuilderKind>().value(index);
        m_state.edit([&](MacroBuilderDraft &draft) { draft.kind = kind; });
    });
    auto *kindLabel = new QLabel(QStringLiteral("Macro Type"));
    kindLabel->setBuddy(m_kindPicker);
    kindRow->addWidget(kindLabel);
    kindRow->addWidget(m_kindPicker, 1);
    column->addLayout(kindRow);

    column->addWidget(divider());

    auto *forms = new QWidget;
    auto *formColumn = new QVBoxLayout(forms);
    formColumn->setContentsMargins(0, 0, 4, 0);
    m_forms = {new TextInputForm(m_state), new DropdownForm(m_state), new OptionalSectionForm(m_state),
        new DateForm(m_state), new ConditionalForm(m_state), new AiPromptForm(m_state), new UtilityForm(m_state)};
    for (MacroBuilderForm *form : m_forms)
        formColumn->addWidget(form);
    formColumn->addStretch();
    m_formArea = new QScrollArea;
    m_formArea->setObjectName(QStringLiteral("macro-builder-form-area"));
    m_formArea->setWidget(forms);
    m_formArea->setWidgetResizable(true);
    m_formArea->setFrameShape(QFrame::NoFrame);
    m_formArea->setFocusPolicy(Qt::NoFocus);
    m_formArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_formArea->setFixedWidth(popoverWidth - 32);
    column->addWidget(m_formArea);

    column->addWidget(divider());
    column->addWidget(preview());
    column->addWidget(buttons());

    connect(&m_state, &MacroBuilderState::changed, this, &MacroBuilderPopover::refresh);
    refresh();
    m_kindPicker->setFocus();
}

QWidget *MacroBuilderPopover::header()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_symbol = new QLabel;
    m_symbol->setObjectName(QStringLiteral("macro-builder-kind-symbol"));
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *heading = new QLabel(QStringLiteral("Guided Macro Builder"));
    heading->setFont(Theme::Font::appHeadline());
    titles->addWidget(heading);
    m_subtitle = secondaryLabel(QString(), Theme::Font::appCaption());
    m_subtitle->setObjectName(QStringLiteral("macro-builder-subtitle"));
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_subtitle);
    layout->addLayout(titles, 1);
    return row;
}

QWidget *MacroBuilderPopover::preview()
{
    auto *block = new QWidget;
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    QFont captionMedium = Theme::Font::appCaption();
    captionMedium.setWeight(QFont::Medium);
    layout->addWidget(secondaryLabel(QStringLiteral("Generated Macro"), captionMedium));

    m_generated = new QTextEdit;
    m_generated->setObjectName(QStringLiteral("macro-builder-generated-preview"));
    m_generated->setAccessibleName(QStringLiteral("Generated Macro"));
    m_generated->setReadOnly(true);
    m_generated->setFocusPolicy(Qt::NoFocus);
    m_generated->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_generated->setFont(Theme::Font::appCaptionMonospaced());
    m_generated->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_generated->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_generated->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_generated->document()->setDocumentMargin(8);
    Theme::useColor(m_generated, QPalette::Text, Theme::Color::appAccent());
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    m_generated->setStyleSheet(
        QStringLiteral("QTextEdit { border: none; border-radius: 6px; background: rgba(%1, %2, %3, 8%); }")
            .arg(secondary.red())
            .arg(secondary.green())
            .arg(secondary.blue()));
    layout->addWidget(m_generated);

    auto *describedRow = new QHBoxLayout;
    describedRow->setSpacing(4);
    const int captionSize = QFontMetrics(Theme::Font::appCaption2()).height();
    describedRow->addWidget(symbolLabel(QStringLiteral("eye"), captionSize), 0, Qt::AlignTop);
    m_description = secondaryLabel(QString(), Theme::Font::appCaption2());
    m_description->setObjectName(QStringLiteral("macro-builder-description"));
    m_description->setWordWrap(true);
    m_description->setMaximumHeight(2 * QFontMetrics(Theme::Font::appCaption2()).lineSpacing());
    describedRow->addWidget(m_description, 1);
    layout->addLayout(describedRow);

    m_braceWarning = new QLabel;
    m_braceWarning->setObjectName(QStringLiteral("macro-builder-brace-warning"));
    m_braceWarning->setFont(Theme::Font::appCaption());
    m_braceWarning->setWordWrap(true);
    Theme::useColor(m_braceWarning, QPalette::WindowText, Theme::Color::appValidationError());
    layout->addWidget(m_braceWarning);
    return block;
}

QWidget *MacroBuilderPopover::buttons()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    m_wrapsSelection = new QWidget;
    m_wrapsSelection->setObjectName(QStringLiteral("macro-builder-wraps-selection"));
    auto *wraps = new QHBoxLayout(m_wrapsSelection);
    wraps->setContentsMargins(0, 0, 0, 0);
    wraps->setSpacing(4);
    const int captionSize = QFontMetrics(Theme::Font::appCaption2()).height();
    wraps->addWidget(symbolLabel(QStringLiteral("selection.pin.in.out"), captionSize));
    wraps->addWidget(secondaryLabel(QStringLiteral("Wraps selection"), Theme::Font::appCaption2()));
    layout->addWidget(m_wrapsSelection);
    layout->addStretch();

    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"));
    cancelButton->setObjectName(QStringLiteral("macro-builder-cancel-button"));
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &MacroBuilderPopover::cancel);
    layout->addWidget(cancelButton);

    m_insert = new QPushButton(QStringLiteral("Insert Macro"));
    m_insert->setObjectName(QStringLiteral("macro-builder-insert-button"));
    m_insert->setDefault(true);
    Theme::useColor(m_insert, QPalette::Button, Theme::Color::appAccent());
    Theme::useColor(m_insert, QPalette::ButtonText, Theme::DynamicColor(Qt::white, Qt::white));
    connect(m_insert, &QPushButton::clicked, this, &MacroBuilderPopover::insertMacro);
    layout->addWidget(m_insert);
    return row;
}

void MacroBuilderPopover::popUnder(QWidget *anchor)
{
    adjustSize();
    QPoint position = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (const QScreen *screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        position.setX(qBound(available.left(), position.x(), qMax(available.left(), available.right() - popoverWidth)));
        if (position.y() + height() > available.bottom())
            position.setY(qMax(available.top(), anchor->mapToGlobal(QPoint(0, 0)).y() - height()));
    }
    move(position);
    show();
    raise();
    activateWindow();
}

void MacroBuilderPopover::insertMacro()
{
    m_state.commitNewOption();
    if (m_state.draft().braceRefusal())
        return;
    if (m_onInsert)
        m_onInsert(m_state.draft().generatedMacro());
}

void MacroBuilderPopover::cancel()
{
    if (m_onCancel)
        m_onCancel();
}

bool MacroBuilderPopover::event(QEvent *event)
{
    // As a pop-up would: a click into another window closes it.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        close();
    return QDialog::event(event);
}

void MacroBuilderPopover::keyPressEvent(QKeyEvent *event)
{
    // Escape is Cancel; the dialog's own Escape would only close it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancel();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MacroBuilderPopover::refresh()
{
    const MacroBuilderDraft &draft = m_state.draft();
    const int kindIndex = int(allCases<MacroBuilderKind>().indexOf(draft.kind));
    m_kindPicker->setCurrentIndex(kindIndex);
    const int symbolSize = QFontMetrics(Theme::Font::appHeadline()).height() + 4;
    m_symbol->setPixmap(symbol(symbolName(draft.kind)).pixmap(symbolSize, symbolSize));
    m_subtitle->setText(subtitle(draft.kind));

    // Hidden forms follow too: a pending option committed by Insert empties
    // its field whichever kind is shown.
    for (qsizetype i = 0; i < qsizetype(m_forms.size()); ++i) {
        m_forms[size_t(i)]->setVisible(i == kindIndex);
        m_forms[size_t(i)]->refresh();
    }

    const MacroBuilderDraft preview = m_state.previewDraft();
    const QString text = preview.generatedMacro();
    if (m_generated->toPlainText() != text)
        m_generated->setPlainText(text);
    m_generated->document()->setTextWidth(m_formArea->width());
    m_generated->setFixedHeight(int(std::ceil(m_generated->document()->size().height())));
    m_description->setText(preview.summary(DateEnvironment::system()));

    const std::optional<QString> refusal = preview.braceRefusal();
    m_braceWarning->setVisible(refusal.has_value());
    m_braceWarning->setText(refusal.value_or(QString()));
    m_insert->setEnabled(!refusal);

    const bool wrapsBlock
        = draft.kind == MacroBuilderKind::OptionalSection || draft.kind == MacroBuilderKind::Conditional;
    m_wrapsSelection->setVisible(wrapsBlock && !m_state.inputs().selectedText.isEmpty());

    // The form area follows its form up to its greatest height, then scrolls.
    QWidget *forms = m_formArea->widget();
    forms->adjustSize();
    m_formArea->setFixedHeight(qMin(formAreaMaximumHeight, forms->sizeHint().height()));
}
