#include "ui/editor/builder/DateAndConditionForms.h"

#include "ui/editor/LabeledField.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>

using namespace MacroBuilderControls;

DateForm::DateForm(MacroBuilderState &state, QWidget *parent)
    : MacroBuilderForm(state, parent)
{
    QComboBox *base
        = picker<DateMacroBase>(QStringLiteral("Date / Time Type"), QStringLiteral("macro-builder-date-base"));
    bind(base, &MacroBuilderDraft::dateBase);
    addRow(base, QStringLiteral("Date / Time Type"));

    QCheckBox *useOffset = toggle(
        QStringLiteral("Add or subtract time offset (Date Math)"), QStringLiteral("macro-builder-date-offset-toggle"));
    bind(useOffset, &MacroBuilderDraft::dateUseOffset);
    QWidget *offsetToggleRow = addRow(useOffset);

    auto *offset = new QWidget;
    auto *offsetRow = new QHBoxLayout(offset);
    offsetRow->setContentsMargins(0, 0, 0, 0);
    offsetRow->setSpacing(8);
    QComboBox *direction
        = picker<DateOffsetDirection>(QStringLiteral("Direction"), QStringLiteral("macro-builder-date-direction"));
    direction->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    direction->setFixedWidth(150);
    bind(direction, &MacroBuilderDraft::dateOffsetDirection);
    auto *amount = new WholeNumberField(QStringLiteral("Amount"));
    amount->setObjectName(QStringLiteral("macro-builder-date-amount"));
    amount->setAccessibleName(QStringLiteral("Amount"));
    amount->setFixedWidth(64);
    bind(amount, &MacroBuilderDraft::dateOffsetValue);
    QComboBox *unit = picker<DateOffsetUnit>(QStringLiteral("Unit"), QStringLiteral("macro-builder-date-unit"));
    bind(unit, &MacroBuilderDraft::dateOffsetUnit);
    offsetRow->addWidget(direction);
    offsetRow->addWidget(amount);
    offsetRow->addWidget(unit);
    offsetRow->addStretch();
    addRow(offset);

    QComboBox *format = picker<DateFormatPreset>(QStringLiteral("Format"), QStringLiteral("macro-builder-date-format"));
    bind(format, &MacroBuilderDraft::dateFormatPreset);
    addRow(format, QStringLiteral("Format"));

    QLineEdit *pattern = textField(
        QStringLiteral("e.g. MMMM d, yyyy or yyyy-MM-dd"), QStringLiteral("macro-builder-date-custom-format"), true);
    bind(pattern, &MacroBuilderDraft::dateCustomFormat);
    QWidget *patternRow = addRow(pattern, QStringLiteral("Custom Format Pattern"));

    onRefresh([this, offsetToggleRow, offset, patternRow] {
        const bool takesOffset = draft().dateBase == DateMacroBase::Date;
        offsetToggleRow->setVisible(takesOffset);
        offset->setVisible(takesOffset && draft().dateUseOffset);
        patternRow->setVisible(draft().dateFormatPreset == DateFormatPreset::Custom);
    });
}

ConditionalForm::ConditionalForm(MacroBuilderState &state, QWidget *parent)
    : MacroBuilderForm(state, parent)
{
    QLineEdit *variable = textField(
        QStringLiteral("e.g. Priority or IncludeNotes"), QStringLiteral("macro-builder-condition-variable"));
    bind(variable, &MacroBuilderDraft::conditionVariable);
    addRow(variable, QStringLiteral("Variable / Field Name"));

    // The content is fixed while the popover is open, so the strip is made once.
    const QStringList names = state.detectedFieldNames();
    if (!names.isEmpty()) {
        QHBoxLayout *buttons = nullptr;
        QWidget *strip = scrollingStrip(QStringLiteral("Detected fields:"), &buttons);
        for (const QString &name : names) {
            QPushButton *button = stripButton(name, QStringLiteral("macro-builder-detected-field"));
            connect(button, &QPushButton::clicked, this, [this, name] {
                this->state().edit([&](MacroBuilderDraft &draft) { draft.conditionVariable = name; });
            });
            buttons->addWidget(button);
        }
        buttons->addStretch();
        addRow(strip);
    }

    QComboBox *condition
        = picker<ConditionalOperator>(QStringLiteral("Condition"), QStringLiteral("macro-builder-condition-operator"));
    bind(condition, &MacroBuilderDraft::conditionOperator);
    addRow(condition, QStringLiteral("Condition"));

    QLineEdit *value = textField(QString(), QStringLiteral("macro-builder-condition-value"));
    bind(value, &MacroBuilderDraft::conditionValue);
    auto *valueRow = static_cast<LabeledField *>(addRow(value, QStringLiteral("Comparison Value")));

    auto *thenText = new GrowingTextEdit(QStringLiteral("Text to insert when condition matches"));
    thenText->setObjectName(QStringLiteral("macro-builder-condition-then"));
    bind(thenText, &MacroBuilderDraft::conditionThenText);
    addRow(thenText, QStringLiteral("Then Text (When True)"));

    QCheckBox *includeElse
        = toggle(QStringLiteral("Include {{else}} branch"), QStringLiteral("macro-builder-condition-else-toggle"));
    bind(includeElse, &MacroBuilderDraft::conditionIncludeElse);
    addRow(includeElse);

    auto *elseText = new GrowingTextEdit(QStringLiteral("Fallback text when condition is false"));
    elseText->setObjectName(QStringLiteral("macro-builder-condition-else"));
    bind(elseText, &MacroBuilderDraft::conditionElseText);
    QWidget *elseRow = addRow(elseText, QStringLiteral("Else Text (When False)"));

    onRefresh([this, value, valueRow, elseRow] {
        const ConditionalOperator op = draft().conditionOperator;
        valueRow->setVisible(op != ConditionalOperator::IsTruthy && op != ConditionalOperator::IsFalsy);
        const bool list = op == ConditionalOperator::InList;
        valueRow->setLabel(list ? QStringLiteral("Values (Comma-Separated)") : QStringLiteral("Comparison Value"));
        value->setPlaceholderText(list ? QStringLiteral("e.g. Admin, Editor, Owner") : QStringLiteral("e.g. High"));
        elseRow->setVisible(draft().conditionIncludeElse);
    });
}
