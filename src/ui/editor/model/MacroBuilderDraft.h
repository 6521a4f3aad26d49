#pragma once

#include "macros/DateEnvironment.h"
#include "ui/editor/model/MacroBuilderEnums.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The guided macro builder's form state: the fields of all seven kinds at
// once, so that switching kinds and back loses nothing. Only the fields of
// `kind` take part in the text and the description. A plain value; nothing
// of it is stored.
struct MacroBuilderDraft
{
    MacroBuilderKind kind = MacroBuilderKind::TextInput;

    QString inputLabel;
    QString inputDefaultValue;
    bool inputIsMultiline = false;
    std::optional<qint64> inputWidth;
    std::optional<qint64> textareaRows;
    std::optional<qint64> textareaCols;

    QString selectLabel;
    QStringList selectOptions {QStringLiteral("Option 1"), QStringLiteral("Option 2")};
    // Empty, or the trimmed text of the option chosen as default.
    QString selectDefaultOption;

    QString optionalLabel;
    bool optionalDefaultEnabled = false;
    QString optionalBody;

    DateMacroBase dateBase = DateMacroBase::Date;
    bool dateUseOffset = false;
    DateOffsetDirection dateOffsetDirection = DateOffsetDirection::Add;
    // A magnitude; the sign comes from the direction.
    qint64 dateOffsetValue = 7;
    DateOffsetUnit dateOffsetUnit = DateOffsetUnit::Days;
    DateFormatPreset dateFormatPreset = DateFormatPreset::DefaultFormat;
    QString dateCustomFormat = QStringLiteral("MMMM d, yyyy");

    QString conditionVariable;
    ConditionalOperator conditionOperator = ConditionalOperator::Equals;
    QString conditionValue;
    QString conditionThenText;
    bool conditionIncludeElse = false;
    QString conditionElseText;

    QString aiPrompt;
    AIProviderOverrideOption aiProviderOverride = AIProviderOverrideOption::DefaultProvider;
    QString aiModelOverride;

    UtilityMacroKind utilityKind = UtilityMacroKind::Cursor;
    KeystrokeOption keystrokeOption = KeystrokeOption::Tab;
    QString nestedSnippetAbbreviation;
    qint64 randomMin = 1;
    qint64 randomMax = 100;

    MacroBuilderDraft() = default;
    // The selected text becomes the body of an optional section and the
    // "then" text of a condition, so either block wraps the selection.
    MacroBuilderDraft(MacroBuilderKind kind, const QString &selectedText);

    bool operator==(const MacroBuilderDraft &) const = default;

    // Option editing. Options are kept as typed; the default follows its
    // option by trimmed text.
    void addOption(const QString &text);
    void updateOption(qsizetype index, const QString &text);
    void toggleDefaultOption(const QString &optionText);
    void removeOption(qsizetype index);
    bool isDefaultOption(const QString &optionText) const;

    // Adds a "$" variable to the prompt, replacing a blank prompt.
    void appendPromptVariable(const QString &token);

    // The macro text of the current kind, and each kind's generator.
    QString generatedMacro() const;
    QString textInputMacro() const;
    QString selectMacro() const;
    QString optionalSectionMacro() const;
    QString dateMacro() const;
    QString conditionalMacro() const;
    QString aiPromptMacro() const;
    QString utilityMacro() const;
    // The condition inside "{{if:...}}".
    QString conditionExpression() const;

    // The macro language has no escape for braces: a "{" or "}" in a value
    // written inside a macro's braces would end or swallow the macro. The
    // sentence naming the first such field of the current kind by its form
    // label; none when the text is safe to insert. Block bodies may hold
    // anything: they lie outside the braces.
    std::optional<QString> braceRefusal() const;

    // What the macro does, in plain words; for dates the text the macro
    // would give at the environment's now, in its locale and time zone.
    QString summary(const DateEnvironment &environment) const;
    QString dateSummary(const DateEnvironment &environment) const;
    // The base's rendering without a format of its own.
    QString defaultDateText(const QDateTime &moment, const DateEnvironment &environment) const;

    // The dropdown's options as the text writes them: trimmed, blanks left
    // out, the two placeholders when nothing remains.
    QStringList effectiveOptions() const;
    // Whether the condition writes an {{else}} branch.
    bool hasElseBranch() const;
    // The date macro's offset, signed, when its base takes one: the
    // magnitude is at least 1, and the smallest integer, which has no
    // positive counterpart, saturates.
    std::optional<DateOffset> dateOffset() const;
    // The format the date macro writes: a preset's word or the trimmed
    // custom format; none for the default or a blank custom format.
    std::optional<QString> dateFormatArgument() const;
};

// The value rules shared by the generators.
QString escapeMacroValue(const QString &value);
QString escapeOptionValue(const QString &value);
QString quoteConditionValue(const QString &value, bool spaceSensitive);
bool promptNeedsNamedForm(const QString &prompt);
