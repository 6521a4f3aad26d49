// The macro text of a builder draft. Values go in the short form where the
// macro parser cannot misread them, otherwise as named parameters with the
// parser's backslash escapes; blank inputs become fixed placeholders, so
// every draft yields a macro.
#include "ui/editor/model/MacroBuilderDraft.h"

#include "base/Graphemes.h"
#include "base/UnicodeText.h"
#include "macros/MacroText.h"

namespace {

QString trimmed(const QString &text)
{
    return UnicodeText::trimmedWhitespace(text);
}

QString escaped(const QString &value, bool escapeComma)
{
    QString result;
    result.reserve(value.size() + 4);
    for (const QChar character : value) {
        if (character == u'\\' || character == u':' || (escapeComma && character == u','))
            result += u'\\';
        result += character;
    }
    return result;
}

QString macro(const QString &body)
{
    return QStringLiteral("{{") + body + QStringLiteral("}}");
}

QString namedMacro(const QString &name, const QStringList &parameters)
{
    return macro(name + u':' + parameters.join(u':'));
}

// The parser reads a value as quoted when its first and last characters
// are the same quote mark; a lone quote mark is not a quoted value.
bool isQuotedByUser(const QString &value)
{
    const QList<QStringView> characters = Graphemes::split(value);
    if (characters.size() < 2)
        return false;
    const QStringView first = characters.front();
    return (first == u"\"" || first == u"'") && characters.back() == first;
}

bool needsQuoting(const QString &value, bool spaceSensitive)
{
    static const QString operatorCharacters = QStringLiteral("=!~<>()[]\"'&|");
    for (const QChar character : value) {
        if (operatorCharacters.contains(character))
            return true;
    }
    if (spaceSensitive && value.contains(u' '))
        return true;
    for (const char16_t *word : {u" and ", u" or ", u" in ", u" contains "}) {
        if (value.contains(QStringView(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString escapeMacroValue(const QString &value)
{
    return escaped(value, false);
}

QString escapeOptionValue(const QString &value)
{
    return escaped(value, true);
}

QString quoteConditionValue(const QString &rawValue, bool spaceSensitive)
{
    const QString value = trimmed(rawValue);
    if (isQuotedByUser(value) || !needsQuoting(value, spaceSensitive))
        return value;
    QString inner = value;
    inner.replace(u'\\', QStringLiteral("\\\\"));
    inner.replace(u'"', QStringLiteral("\\\""));
    return u'"' + inner + u'"';
}

bool promptNeedsNamedForm(const QString &prompt)
{
    for (const QStringView piece : QStringView(prompt).split(u':')) {
        const qsizetype equals = piece.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = UnicodeText::toLower(MacroText::trimmedSpaces(piece.left(equals)));
        if (key == u"prompt" || key == u"provider" || key == u"model")
            return true;
    }
    return false;
}

QString MacroBuilderDraft::generatedMacro() const
{
    switch (kind) {
    case MacroBuilderKind::TextInput:
        return textInputMacro();
    case MacroBuilderKind::SelectDropdown:
        return selectMacro();
    case MacroBuilderKind::OptionalSection:
        return optionalSectionMacro();
    case MacroBuilderKind::DateMath:
        return dateMacro();
    case MacroBuilderKind::Conditional:
        return conditionalMacro();
    case MacroBuilderKind::AiPrompt:
        return aiPromptMacro();
    case MacroBuilderKind::Utility:
        return utilityMacro();
    }
    Q_UNREACHABLE();
    return {};
}

QString MacroBuilderDraft::textInputMacro() const
{
    const QString name = inputIsMultiline ? QStringLiteral("textarea") : QStringLiteral("input");
    const QString label = trimmed(inputLabel);
    const QString defaultValue = trimmed(inputDefaultValue);

    QStringList sizes;
    const auto addSize = [&sizes](const char *key, const std::optional<qint64> &size) {
        if (size && *size >= 1)
            sizes.append(QLatin1StringView(key) + u'=' + QString::number(*size));
    };
    if (inputIsMultiline) {
        addSize("rows", textareaRows);
        addSize("cols", textareaCols);
    } else {
        addSize("width", inputWidth);
    }

    if (!label.isEmpty() && sizes.isEmpty() && !label.contains(u'=') && !defaultValue.contains(u'=')) {
        if (!inputIsMultiline && !label.contains(u':'))
            return macro(name + u':' + label + (defaultValue.isEmpty() ? QString() : u':' + defaultValue));
        if (inputIsMultiline && defaultValue.isEmpty())
            return macro(name + u':' + label);
    }
    if (label.isEmpty() && defaultValue.isEmpty() && sizes.isEmpty())
        return macro(name);

    QStringList parameters;
    if (!label.isEmpty())
        parameters.append(QStringLiteral("name=") + escapeMacroValue(label));
    if (!defaultValue.isEmpty())
        parameters.append(QStringLiteral("default=") + escapeMacroValue(defaultValue));
    parameters += sizes;
    return namedMacro(name, parameters);
}

QString MacroBuilderDraft::selectMacro() const
{
    const QString label = trimmed(selectLabel);
    const QString defaultValue = trimmed(selectDefaultOption);
    QStringList escapedOptions;
    for (const QString &option : effectiveOptions())
        escapedOptions.append(escapeOptionValue(option));
    const QString optionsText = escapedOptions.join(u',');

    if (label.isEmpty() && defaultValue.isEmpty() && !optionsText.contains(u'='))
        return macro(QStringLiteral("select:") + optionsText);

    QStringList parameters;
    if (!label.isEmpty())
        parameters.append(QStringLiteral("name=") + escapeMacroValue(label));
    parameters.append(QStringLiteral("options=") + optionsText);
    if (!defaultValue.isEmpty())
        parameters.append(QStringLiteral("default=") + escapeMacroValue(defaultValue));
    return namedMacro(QStringLiteral("select"), parameters);
}

QString MacroBuilderDraft::optionalSectionMacro() const
{
    const QString label = trimmed(optionalLabel);
    QString opening;
    if (label.isEmpty())
        opening = optionalDefaultEnabled ? macro(QStringLiteral("optional:default=yes"))
                                         : macro(QStringLiteral("optional"));
    else if (!optionalDefaultEnabled && !label.contains(u'='))
        opening = macro(QStringLiteral("optional:") + label);
    else
        opening = macro(QStringLiteral("optional:name=") + escapeMacroValue(label)
            + (optionalDefaultEnabled ? QStringLiteral(":default=yes") : QString()));
    return opening + optionalBody + QStringLiteral("{{/optional}}");
}

QString MacroBuilderDraft::dateMacro() const
{
    QString word = rawValue(dateBase);
    if (const std::optional<DateOffset> offset = dateOffset()) {
        // The direction writes the sign, so the amount is its magnitude.
        const bool past = dateOffsetDirection == DateOffsetDirection::Subtract;
        word += rawValue(dateOffsetDirection) + QString::number(past ? -offset->value : offset->value)
            + rawValue(offset->unit);
    }
    if (const std::optional<QString> format = dateFormatArgument())
        word += u':' + *format;
    return macro(word);
}

QString MacroBuilderDraft::conditionExpression() const
{
    const QString variableText = trimmed(conditionVariable);
    const QString variable = variableText.isEmpty() ? QStringLiteral("field") : variableText;
    const QString value = trimmed(conditionValue);
    const QString comparedValue = value.isEmpty() ? QStringLiteral("value") : value;

    switch (conditionOperator) {
    case ConditionalOperator::IsTruthy:
        return variable;
    case ConditionalOperator::IsFalsy:
        return u'!' + variable;
    case ConditionalOperator::InList: {
        const QString list = value.isEmpty() ? QStringLiteral("a, b") : value;
        const bool enclosed
            = (list.startsWith(u'(') && list.endsWith(u')')) || (list.startsWith(u'[') && list.endsWith(u']'));
        return variable + (enclosed ? QStringLiteral(" IN ") + list : QStringLiteral(" IN (") + list + u')');
    }
    case ConditionalOperator::Contains:
        return variable + QStringLiteral(" CONTAINS ") + quoteConditionValue(comparedValue, true);
    default:
        return variable + rawValue(conditionOperator) + quoteConditionValue(comparedValue, false);
    }
}

QString MacroBuilderDraft::conditionalMacro() const
{
    QString text = macro(QStringLiteral("if:") + conditionExpression()) + conditionThenText;
    if (hasElseBranch())
        text += QStringLiteral("{{else}}") + conditionElseText;
    return text + QStringLiteral("{{/if}}");
}

QString MacroBuilderDraft::aiPromptMacro() const
{
    const QString promptText = trimmed(aiPrompt);
    const QString prompt = promptText.isEmpty() ? QStringLiteral("Summarize $selected") : promptText;
    const QString model = trimmed(aiModelOverride);
    const QString provider = providerParameter(aiProviderOverride);

    if (provider.isEmpty() && model.isEmpty() && !prompt.contains(u'\\') && !promptNeedsNamedForm(prompt))
        return macro(QStringLiteral("ai:") + prompt);

    QStringList parameters {QStringLiteral("prompt=") + escapeMacroValue(prompt)};
    if (!provider.isEmpty())
        parameters.append(QStringLiteral("provider=") + provider);
    if (!model.isEmpty())
        parameters.append(QStringLiteral("model=") + escapeMacroValue(model));
    return namedMacro(QStringLiteral("ai"), parameters);
}

QString MacroBuilderDraft::utilityMacro() const
{
    switch (utilityKind) {
    case UtilityMacroKind::Cursor:
        return macro(QStringLiteral("cursor"));
    case UtilityMacroKind::Clipboard:
        return macro(QStringLiteral("clipboard"));
    case UtilityMacroKind::SelectedText:
        return macro(QStringLiteral("selected"));
    case UtilityMacroKind::Keystroke:
        return macro(QStringLiteral("key:") + rawValue(keystrokeOption));
    case UtilityMacroKind::NestedSnippet: {
        const QString abbreviation = trimmed(nestedSnippetAbbreviation);
        return macro(QStringLiteral("snippet:") + (abbreviation.isEmpty() ? QStringLiteral(";abbrev") : abbreviation));
    }
    case UtilityMacroKind::RandomNumber:
        return macro(QStringLiteral("random:") + QString::number(qMin(randomMin, randomMax)) + u'-'
            + QString::number(qMax(randomMin, randomMax)));
    case UtilityMacroKind::Uuid:
        return macro(QStringLiteral("uuid"));
    }
    Q_UNREACHABLE();
    return {};
}
