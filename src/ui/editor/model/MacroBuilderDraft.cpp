#include "ui/editor/model/MacroBuilderDraft.h"

#include "base/UnicodeText.h"

#include <limits>

namespace {

QString trimmed(const QString &text)
{
    return UnicodeText::trimmedWhitespace(text);
}

} // namespace

MacroBuilderDraft::MacroBuilderDraft(MacroBuilderKind initialKind, const QString &selectedText)
    : kind(initialKind)
    , optionalBody(selectedText)
    , conditionThenText(selectedText)
{ }

void MacroBuilderDraft::addOption(const QString &text)
{
    const QString option = trimmed(text);
    if (!option.isEmpty())
        selectOptions.append(option);
}

void MacroBuilderDraft::updateOption(qsizetype index, const QString &text)
{
    if (index < 0 || index >= selectOptions.size())
        return;
    const QString previous = trimmed(selectOptions[index]);
    selectOptions[index] = text;
    if (!previous.isEmpty() && previous == selectDefaultOption)
        selectDefaultOption = trimmed(text);
}

void MacroBuilderDraft::toggleDefaultOption(const QString &optionText)
{
    const QString option = trimmed(optionText);
    selectDefaultOption = selectDefaultOption == option ? QString() : option;
}

void MacroBuilderDraft::removeOption(qsizetype index)
{
    if (index < 0 || index >= selectOptions.size())
        return;
    if (trimmed(selectOptions.takeAt(index)) == selectDefaultOption)
        selectDefaultOption.clear();
}

bool MacroBuilderDraft::isDefaultOption(const QString &optionText) const
{
    const QString option = trimmed(optionText);
    return !option.isEmpty() && option == selectDefaultOption;
}

void MacroBuilderDraft::appendPromptVariable(const QString &token)
{
    const QString variable = token.startsWith(u'$') ? token : u'$' + token;
    if (trimmed(aiPrompt).isEmpty())
        aiPrompt = variable;
    else if (aiPrompt.endsWith(u' '))
        aiPrompt += variable;
    else
        aiPrompt += u' ' + variable;
}

QStringList MacroBuilderDraft::effectiveOptions() const
{
    QStringList options;
    for (const QString &option : selectOptions) {
        if (QString text = trimmed(option); !text.isEmpty())
            options.append(std::move(text));
    }
    if (options.isEmpty())
        return {QStringLiteral("Option 1"), QStringLiteral("Option 2")};
    return options;
}

bool MacroBuilderDraft::hasElseBranch() const
{
    return conditionIncludeElse || !conditionElseText.isEmpty();
}

std::optional<DateOffset> MacroBuilderDraft::dateOffset() const
{
    if (dateBase != DateMacroBase::Date || !dateUseOffset)
        return std::nullopt;
    const qint64 magnitude = dateOffsetValue == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max()
                                                                                   : qAbs(dateOffsetValue);
    const qint64 amount = qMax<qint64>(1, magnitude);
    return DateOffset {dateOffsetDirection == DateOffsetDirection::Subtract ? -amount : amount, dateOffsetUnit};
}

std::optional<QString> MacroBuilderDraft::dateFormatArgument() const
{
    switch (dateFormatPreset) {
    case DateFormatPreset::DefaultFormat:
        return std::nullopt;
    case DateFormatPreset::Short:
    case DateFormatPreset::Medium:
    case DateFormatPreset::Long:
    case DateFormatPreset::Iso:
        return rawValue(dateFormatPreset);
    case DateFormatPreset::Custom:
        break;
    }
    const QString format = trimmed(dateCustomFormat);
    return format.isEmpty() ? std::nullopt : std::optional<QString>(format);
}
