#include "ui/panels/ExpansionNotificationContent.h"

#include "base/Graphemes.h"
#include "base/UnicodeText.h"

#include <QCoreApplication>

namespace {

constexpr qsizetype previewLength = 30;

} // namespace

QString ExpansionNotificationContent::previewOf(const QString &content)
{
    QString line = content;
    line.replace(u'\n', u' ');
    line = UnicodeText::trimmedWhitespace(line);
    if (Graphemes::count(line) <= previewLength)
        return line;
    return line.left(Graphemes::indexOfOffset(line, previewLength)) + QStringLiteral("...");
}

ExpansionNotificationContent ExpansionNotificationContent::of(
    const Snippet &snippet, bool copiedMode, const std::optional<QString> &errorMessage, const PasteChord &pasteChord)
{
    ExpansionNotificationContent content;
    content.title = snippet.displayTitle();
    if (errorMessage) {
        content.state = State::Error;
        content.subtleText = *errorMessage;
        content.secondLine = *errorMessage;
        content.accessibleText = content.title + QStringLiteral(": ") + *errorMessage;
    } else if (copiedMode) {
        content.state = State::Copied;
        content.secondLine
            = QCoreApplication::translate("ExpansionNotificationView", "%1 to paste").arg(pasteChord.name());
        content.subtleText = QStringLiteral("Copied! ") + content.secondLine;
        content.accessibleText = QStringLiteral("Copied ") + content.title;
    } else {
        content.subtleText = content.title;
        content.abbreviation = snippet.abbreviation;
        content.preview = previewOf(snippet.content);
        content.accessibleText = QStringLiteral("Expanded ") + content.title;
    }
    return content;
}

ExpansionNotificationContent ExpansionNotificationContent::unseenField(const QString &applicationName)
{
    ExpansionNotificationContent content;
    content.state = State::Error;
    content.title = QCoreApplication::translate("ExpansionNotificationView", "Verbatix can't see the text field in %1.")
                        .arg(applicationName);
    content.subtleText = content.title;
    content.secondLine = QCoreApplication::translate(
        "ExpansionNotificationView", "Click into the field, then type the abbreviation again.");
    content.accessibleText = content.title + u' ' + content.secondLine;
    return content;
}
