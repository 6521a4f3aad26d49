#include "ui/editor/builder/FillInForms.h"

#include "base/UnicodeText.h"
#include "ui/library/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace MacroBuilderControls;

TextInputForm::TextInputForm(MacroBuilderState &state, QWidget *parent)
    : MacroBuilderForm(state, parent)
{
    QLineEdit *label = textField(QStringLiteral("e.g. Customer Name"), QStringLiteral("macro-builder-input-label"));
    bind(label, &MacroBuilderDraft::inputLabel);
    addRow(label, QStringLiteral("Field Label / Variable Name"));

    QLineEdit *defaultValue
        = textField(QStringLiteral("e.g. Valued Customer"), QStringLiteral("macro-builder-input-default"));
    bind(defaultValue, &MacroBuilderDraft::inputDefaultValue);
    addRow(defaultValue, QStringLiteral("Default Value (Optional)"));

    QCheckBox *multiline = toggle(
        QStringLiteral("Multi-line text area ({{textarea}})"), QStringLiteral("macro-builder-input-multiline"));
    bind(multiline, &MacroBuilderDraft::inputIsMultiline);
    addRow(multiline);
}

DropdownForm::DropdownForm(MacroBuilderState &state, QWidget *parent)
    : MacroBuilderForm(state, parent)
{
    m_label = textField(QStringLiteral("e.g. Priority"), QStringLiteral("macro-builder-select-label"));
    bind(m_label, &MacroBuilderDraft::selectLabel);
    addRow(m_label, QStringLiteral("Dropdown Label / Variable Name"));

    auto *options = new QWidget;
    auto *optionsColumn = new QVBoxLayout(options);
    optionsColumn->setContentsMargins(0, 0, 0, 0);
    optionsColumn->setSpacing(6);
    optionsColumn->addWidget(secondaryLabel(QStringLiteral("Options"), Theme::Font::appSubheadlineMedium()));
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    optionsColumn->addLayout(m_rows);

    auto *addRowLayout = new QHBoxLayout;
    auto *newOption = new SubmitLineEdit;
    newOption->setPlaceholderText(QStringLiteral("Add option..."));
    newOption->setObjectName(QStringLiteral("macro-builder-add-option"));
    newOption->setAccessibleName(QStringLiteral("New option"));
    connect(
        newOption, &QLineEdit::textEdited, this, [this](const QString &text) { this->state().setNewOptionText(text); });
    connect(newOption, &SubmitLineEdit::submitted, this, [this] { this->state().commitNewOption(); });
    m_newOption = newOption;
    m_add = new QPushButton(symbol(QStringLiteral("plus.circle.fill")), QStringLiteral("Add"));
    m_add->setObjectName(QStringLiteral("macro-builder-add-option-button"));
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, [this] { this->state().commitNewOption(); });
    addRowLayout->addWidget(m_newOption, 1);
    addRowLayout->addWidget(m_add);
    optionsColumn->addLayout(addRowLayout);
    addRow(options);

    onRefresh([this] { showOptions(); });
}

DropdownForm::OptionRow DropdownForm::makeRow(qsizetype index)
{
    OptionRow row;
    row.row = new QWidget;
    auto *layout = new QHBoxLayout(row.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QString number = QString::number(index + 1);

    row.text = textField(QStringLiteral("Option ") + number, QStringLiteral("macro-builder-option-") + number);
    // A placeholder is gone once the field holds text: the name stays.
    row.text->setAccessibleName(QStringLiteral("Option ") + number);
    connect(row.text, &QLineEdit::textEdited, this, [this, index](const QString &text) {
        state().edit([&](MacroBuilderDraft &draft) { draft.updateOption(index, text); });
    });

    row.star = new QToolButton;
    row.star->setObjectName(QStringLiteral("macro-builder-option-default-") + number);
    row.star->setToolTip(QStringLiteral("Set as default option"));
    row.star->setAutoRaise(true);
    connect(row.star, &QToolButton::clicked, this, [this, text = row.text] {
        const QString option = text->text();
        state().edit([&](MacroBuilderDraft &draft) { draft.toggleDefaultOption(option); });
    });

    row.remove = new QToolButton;
    row.remove->setObjectName(QStringLiteral("macro-builder-option-remove-") + number);
    row.remove->setToolTip(QStringLiteral("Remove option"));
    row.remove->setAccessibleName(QStringLiteral("Remove option"));
    row.remove->setIcon(symbol(QStringLiteral("minus.circle.fill")));
    row.remove->setAutoRaise(true);
    connect(row.remove, &QToolButton::clicked, this,
        [this, index] { state().edit([&](MacroBuilderDraft &draft) { draft.removeOption(index); }); });

    layout->addWidget(row.text, 1);
    layout->addWidget(row.star);
    layout->addWidget(row.remove);
    return row;
}

void DropdownForm::showOptions()
{
    const QStringList &options = draft().selectOptions;
    // Rows are identified by position: only their number changes the rows.
    while (qsizetype(m_optionRows.size()) > options.size()) {
        // The row may hold the button whose click removed it.
        m_optionRows.back().row->hide();
        m_optionRows.back().row->deleteLater();
        m_optionRows.pop_back();
    }
    if (qsizetype(m_optionRows.size()) < options.size()) {
        while (qsizetype(m_optionRows.size()) < options.size()) {
            m_optionRows.push_back(makeRow(qsizetype(m_optionRows.size())));
            m_rows->addWidget(m_optionRows.back().row);
            m_optionRows.back().row->show(); // the layout would show it only on the next turn
        }
        // Rows made later than the add field still come before it.
        QWidget *previous = m_label;
        for (const OptionRow &row : m_optionRows) {
            for (QWidget *next : {static_cast<QWidget *>(row.text), static_cast<QWidget *>(row.star),
                     static_cast<QWidget *>(row.remove)}) {
                setTabOrder(previous, next);
                previous = next;
            }
        }
        setTabOrder(previous, m_newOption);
        setTabOrder(m_newOption, m_add);
    }
    for (qsizetype i = 0; i < options.size(); ++i) {
        const OptionRow &row = m_optionRows[size_t(i)];
        if (row.text->text() != options[i])
            row.text->setText(options[i]);
        const bool isDefault = draft().isDefaultOption(options[i]);
        row.star->setIcon(symbol(isDefault ? QStringLiteral("star.fill") : QStringLiteral("star")));
        row.star->setAccessibleName(
            isDefault ? QStringLiteral("Default option") : QStringLiteral("Set as default option"));
        row.star->setCheckable(true);
        row.star->setChecked(isDefault);
        row.remove->setVisible(options.size() >= 2);
    }
    if (m_newOption->text() != state().newOptionText())
        m_newOption->setText(state().newOptionText());
    m_add->setEnabled(!UnicodeText::trimmedWhitespace(state().newOptionText()).isEmpty());
}

OptionalSectionForm::OptionalSectionForm(MacroBuilderState &state, QWidget *parent)
    : MacroBuilderForm(state, parent)
{
    QLineEdit *label
        = textField(QStringLiteral("e.g. Include Follow-up"), QStringLiteral("macro-builder-optional-label"));
    bind(label, &MacroBuilderDraft::optionalLabel);
    addRow(label, QStringLiteral("Checkbox Label"));

    QCheckBox *checked = toggle(QStringLiteral("Checked by default"), QStringLiteral("macro-builder-optional-default"));
    bind(checked, &MacroBuilderDraft::optionalDefaultEnabled);
    addRow(checked);

    auto *body = new GrowingTextEdit(QStringLiteral("Text to include when checked"));
    body->setObjectName(QStringLiteral("macro-builder-optional-body"));
    bind(body, &MacroBuilderDraft::optionalBody);
    addRow(body, QStringLiteral("Included Text (optional, wraps selection if left as-is)"));
}
