// What a builder draft's macro does, in plain words, and for dates the text
// the macro would give right now. Dates are shifted and rendered by the same
// code as at expansion, so the preview never disagrees with the result.
#include "ui/editor/model/MacroBuilderDraft.h"

#include "base/Graphemes.h"
#include "base/UnicodeText.h"
#include "macros/DateMacroFormatter.h"

#include <QUuid>

#include <unicode/calendar.h>

#include <memory>

namespace {

QString trimmed(const QString &text)
{
    return UnicodeText::trimmedWhitespace(text);
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

DateMacroKind dateKind(DateMacroBase base)
{
    switch (base) {
    case DateMacroBase::Time:
        return DateMacroKind::Time;
    case DateMacroBase::Now:
        return DateMacroKind::DateTime;
    case DateMacroBase::Date:
    case DateMacroBase::Today:
    case DateMacroBase::Tomorrow:
    case DateMacroBase::Yesterday:
        break;
    }
    return DateMacroKind::Date;
}

// The calendar step a draft's base takes from now; none for no shift.
std::optional<DateOffset> shiftOf(const MacroBuilderDraft &draft)
{
    switch (draft.dateBase) {
    case DateMacroBase::Tomorrow:
        return DateOffset {1, DateOffsetUnit::Days};
    case DateMacroBase::Yesterday:
        return DateOffset {-1, DateOffsetUnit::Days};
    case DateMacroBase::Date:
        return draft.dateOffset();
    case DateMacroBase::Time:
    case DateMacroBase::Now:
    case DateMacroBase::Today:
        break;
    }
    return std::nullopt;
}

// Now moved by the base's step in the user's calendar; now itself where the
// calendar cannot take the step.
QDateTime shiftedNow(const MacroBuilderDraft &draft, const DateEnvironment &environment)
{
    const QDateTime now = environment.now();
    const std::optional<DateOffset> shift = shiftOf(draft);
    if (!shift)
        return now;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(environment.timeZone().release(), environment.locale(), status));
    if (U_FAILURE(status))
        return now;
    calendar->setTime(UDate(now.toMSecsSinceEpoch()), status);
    if (!DateMacroFormatter::applyDateOffset(*shift, *calendar))
        return now;
    const UDate moved = calendar->getTime(status);
    return U_SUCCESS(status) ? QDateTime::fromMSecsSinceEpoch(qint64(moved), Qt::UTC) : now;
}

QString formattedAt(const QDateTime &moment, const DateEnvironment &environment, const std::optional<QString> &format,
    DateMacroKind kind)
{
    DateEnvironment fixedMoment = environment;
    fixedMoment.now = [moment] { return moment; };
    return DateMacroFormatter(std::move(fixedMoment)).formatDate(format, std::nullopt, kind);
}

QString textInputSummary(const MacroBuilderDraft &draft)
{
    const QString kindText
        = draft.inputIsMultiline ? QStringLiteral("Multi-line text area") : QStringLiteral("Single-line text input");
    const QString labelText = trimmed(draft.inputLabel);
    const QString label = labelText.isEmpty() ? QStringLiteral("Text Field") : labelText;
    const QString defaultValue = trimmed(draft.inputDefaultValue);
    QString text = kindText + QStringLiteral(" labeled ") + quoted(label);
    if (!defaultValue.isEmpty())
        text += QStringLiteral(" (default: ") + quoted(defaultValue) + u')';
    return text;
}

QString selectSummary(const MacroBuilderDraft &draft)
{
    const QString labelText = trimmed(draft.selectLabel);
    const QString label = labelText.isEmpty() ? QStringLiteral("Dropdown") : labelText;
    const QStringList options = draft.effectiveOptions();
    const QString defaultText = trimmed(draft.selectDefaultOption);
    const QString defaultValue = defaultText.isEmpty() ? options.front() : defaultText;
    return QStringLiteral("Dropdown ") + quoted(label) + QStringLiteral(" with ") + QString::number(options.size())
        + QStringLiteral(" options (default: ") + quoted(defaultValue) + u')';
}

QString optionalSummary(const MacroBuilderDraft &draft)
{
    const QString labelText = trimmed(draft.optionalLabel);
    const QString label = labelText.isEmpty() ? QStringLiteral("Optional section") : labelText;
    const QString state
        = draft.optionalDefaultEnabled ? QStringLiteral("checked by default") : QStringLiteral("unchecked by default");
    const QString head = QStringLiteral("Checkbox ") + quoted(label) + QStringLiteral(" (") + state;
    if (draft.optionalBody.isEmpty())
        return head + QStringLiteral("): place text inside block");
    return head + QStringLiteral(") wrapping ") + QString::number(Graphemes::count(draft.optionalBody))
        + QStringLiteral(" characters");
}

QString conditionalSummary(const MacroBuilderDraft &draft)
{
    QString text
        = QStringLiteral("When ") + draft.conditionExpression() + QStringLiteral(" is true, inserts the 'Then' text");
    if (draft.hasElseBranch())
        text += QStringLiteral("; otherwise inserts the 'Else' text");
    return text;
}

QString aiSummary(const MacroBuilderDraft &draft)
{
    const QString promptText = trimmed(draft.aiPrompt);
    const QString prompt = promptText.isEmpty() ? QStringLiteral("Summarize $selected") : promptText;
    return QStringLiteral("[AI: ") + prompt + QStringLiteral("] (") + displayName(draft.aiProviderOverride) + u')';
}

QString utilitySummary(const MacroBuilderDraft &draft)
{
    switch (draft.utilityKind) {
    case UtilityMacroKind::Cursor:
        return QStringLiteral("Places the caret at this exact position after expansion");
    case UtilityMacroKind::Clipboard:
        return QStringLiteral("Pastes the current system clipboard text");
    case UtilityMacroKind::SelectedText:
        return QStringLiteral("Inserts the text currently selected in the active app");
    case UtilityMacroKind::Keystroke:
        return QStringLiteral("Simulates pressing the ") + displayName(draft.keystrokeOption) + QStringLiteral(" key");
    case UtilityMacroKind::NestedSnippet: {
        const QString abbreviationText = trimmed(draft.nestedSnippetAbbreviation);
        const QString abbreviation = abbreviationText.isEmpty() ? QStringLiteral(";abbrev") : abbreviationText;
        return QStringLiteral("Expands nested snippet ") + quoted(abbreviation) + QStringLiteral(" inline");
    }
    case UtilityMacroKind::RandomNumber:
        return QStringLiteral("Generates a random integer between ")
            + QString::number(qMin(draft.randomMin, draft.randomMax)) + QStringLiteral(" and ")
            + QString::number(qMax(draft.randomMin, draft.randomMax));
    case UtilityMacroKind::Uuid:
        return QStringLiteral("Generates a new random UUID (e.g. ")
            + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper() + QStringLiteral("...)");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

QString MacroBuilderDraft::summary(const DateEnvironment &environment) const
{
    switch (kind) {
    case MacroBuilderKind::TextInput:
        return textInputSummary(*this);
    case MacroBuilderKind::SelectDropdown:
        return selectSummary(*this);
    case MacroBuilderKind::OptionalSection:
        return optionalSummary(*this);
    case MacroBuilderKind::DateMath:
        return dateSummary(environment);
    case MacroBuilderKind::Conditional:
        return conditionalSummary(*this);
    case MacroBuilderKind::AiPrompt:
        return aiSummary(*this);
    case MacroBuilderKind::Utility:
        return utilitySummary(*this);
    }
    Q_UNREACHABLE();
    return {};
}

QString MacroBuilderDraft::dateSummary(const DateEnvironment &environment) const
{
    return formattedAt(shiftedNow(*this, environment), environment, dateFormatArgument(), dateKind(dateBase));
}

QString MacroBuilderDraft::defaultDateText(const QDateTime &moment, const DateEnvironment &environment) const
{
    return formattedAt(moment, environment, std::nullopt, dateKind(dateBase));
}
