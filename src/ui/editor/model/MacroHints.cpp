#include "ui/editor/model/MacroHints.h"

#include "macros/DateMacroFormatter.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MacroHints", text);
}

} // namespace

QList<DetectedMacro> detectMacros(QStringView content, const DateEnvironment &environment)
{
    QList<DetectedMacro> found;
    const auto holds = [&](const char16_t *macro) { return content.contains(QStringView(macro)); };
    // One moment for both previews.
    const QDateTime now = environment.now();
    const DateMacroFormatter formatter(
        DateEnvironment {[now] { return now; }, environment.locale, environment.timeZone});
    if (holds(u"{{date"))
        found.append({QStringLiteral("date"), formatter.formatDate(std::nullopt, std::nullopt, DateMacroKind::Date)});
    if (holds(u"{{time"))
        found.append({QStringLiteral("time"), formatter.formatDate(std::nullopt, std::nullopt, DateMacroKind::Time)});
    if (holds(u"{{clipboard}}"))
        found.append({QStringLiteral("clipboard"), tr("Pastes clipboard content")});
    if (holds(u"{{selected}}") || holds(u"{{selection}}") || holds(u"{{selected-text}}"))
        found.append({QStringLiteral("selected"), tr("Inserts currently selected text")});
    if (holds(u"{{cursor}}"))
        found.append({QStringLiteral("cursor"), tr("Places cursor here")});
    return found;
}

const QList<MacroCategory> &macroCatalogue()
{
    static const QList<MacroCategory> catalogue {
        {tr("Date & Time"), QStringLiteral("x-office-calendar"),
            {
                {QStringLiteral("{{date}}"), tr("Current date (long format)"), QStringLiteral("January 19, 2026")},
                {QStringLiteral("{{date:short}}"), tr("Current date (localized short)"), QStringLiteral("1/19/26")},
                {QStringLiteral("{{date:iso}}"), tr("Current date (ISO)"), QStringLiteral("2026-01-19")},
                {QStringLiteral("{{date:MMMM d, yyyy}}"), tr("Custom date format"), QStringLiteral("January 19, 2026")},
                {QStringLiteral("{{today}}"), tr("Today's date"), QStringLiteral("January 19, 2026")},
                {QStringLiteral("{{tomorrow}}"), tr("Tomorrow's date"), QStringLiteral("January 20, 2026")},
                {QStringLiteral("{{yesterday}}"), tr("Yesterday's date"), QStringLiteral("January 18, 2026")},
                {QStringLiteral("{{time}}"), tr("Current time"), QStringLiteral("2:30 PM")},
                {QStringLiteral("{{time:short}}"), tr("Current time (localized short)"), QStringLiteral("2:30 PM")},
                {QStringLiteral("{{now}}"), tr("Current date and time"), QStringLiteral("Jan 19, 2026 2:30 PM")},
                {QStringLiteral("{{now:short}}"), tr("Current date and time (localized short)"),
                    QStringLiteral("1/19/26, 2:30 PM")},
                {QStringLiteral("{{date+7d}}"), tr("7 days from now"), QStringLiteral("January 26, 2026")},
                {QStringLiteral("{{date-1w}}"), tr("1 week ago"), QStringLiteral("January 12, 2026")},
                {QStringLiteral("{{date+1m}}"), tr("1 month from now"), QStringLiteral("February 19, 2026")},
                {QStringLiteral("{{date+1y}}"), tr("1 year from now"), QStringLiteral("January 19, 2027")},
            }},
        {tr("User Input"), QStringLiteral("input-keyboard"),
            {
                {QStringLiteral("{{input:name}}"), tr("Text field prompt"), QStringLiteral("Shows input dialog")},
                {QStringLiteral("{{input:name:default}}"), tr("Text field with default"),
                    QStringLiteral("Pre-filled input")},
                {QStringLiteral("{{textarea:name}}"), tr("Multi-line text area"), QStringLiteral("Larger text input")},
                {QStringLiteral("{{select:name:a,b,c}}"), tr("Dropdown selection"),
                    QStringLiteral("Choose from options")},
                {QStringLiteral("{{optional:name}}...{{/optional}}"), tr("Optional section"),
                    QStringLiteral("Include/exclude content")},
                {QStringLiteral("{{if:name==val}}...{{else}}...{{/if}}"), tr("Conditional branch"),
                    QStringLiteral("Branch on field value")},
            }},
        {tr("Utilities"), QStringLiteral("applications-utilities"),
            {
                {QStringLiteral("{{clipboard}}"), tr("Paste clipboard content"),
                    QStringLiteral("[clipboard contents]")},
                {QStringLiteral("{{selected}}"), tr("Insert currently selected text"),
                    QStringLiteral("[selected text]")},
                {QStringLiteral("{{ai:Summarize $selected}}"), tr("Local AI generation (Ollama)"),
                    QStringLiteral("100% local AI output")},
                {QStringLiteral("{{cursor}}"), tr("Place cursor here after expansion"),
                    QStringLiteral("Cursor position")},
                {QStringLiteral("{{snippet:abbrev}}"), tr("Insert another snippet"),
                    QStringLiteral("Nested expansion")},
                {QStringLiteral("{{random:1-100}}"), tr("Random number in range"), QStringLiteral("42")},
                {QStringLiteral("{{uuid}}"), tr("Generate unique ID"), QStringLiteral("550e8400-e29b-...")},
            }},
        {tr("Keystrokes"), QStringLiteral("input-keyboard"),
            {
                {QStringLiteral("{{key:tab}}"), tr("Press Tab key"), QStringLiteral("Move to next field")},
                {QStringLiteral("{{key:return}}"), tr("Press Return/Enter"), QStringLiteral("Submit or new line")},
                {QStringLiteral("{{key:escape}}"), tr("Press Escape"), QStringLiteral("Cancel or close")},
            }},
    };
    return catalogue;
}
