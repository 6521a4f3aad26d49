#include "ui/panels/ExpansionNotificationContent.h"

#include "base/Graphemes.h"
#include "base/UnicodeText.h"

#include <QCoreApplication>

namespace {

constexpr qsizetype previewLength = 30;

QString sentenceOf(CopyReason reason)
{
    switch (reason) {
    case CopyReason::chosen:
        break;
    case CopyReason::windowChanged:
        return QCoreApplication::translate("ExpansionNotificationView", "The window changed.");
    case CopyReason::keyboardTaken:
        return QCoreApplication::translate("ExpansionNotificationView", "Another program has the keyboard.");
    case CopyReason::keysUnaccounted:
        return QCoreApplication::translate("ExpansionNotificationView", "Keys typed meanwhile moved the caret.");
    case CopyReason::pasteNotTaken:
        return QCoreApplication::translate("ExpansionNotificationView", "The application did not take the paste.");
    case CopyReason::pasteUnfinished:
        return QCoreApplication::translate("ExpansionNotificationView", "The application was still pasting.");
    case CopyReason::fillInWaits:
        return QCoreApplication::translate("ExpansionNotificationView", "A fill-in waits for you.");
    case CopyReason::mainThreadBusy:
        return QCoreApplication::translate("ExpansionNotificationView", "Verbatix was too busy to type it.");
    }
    return {};
}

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

ExpansionNotificationContent ExpansionNotificationContent::of(const Snippet &snippet, std::optional<CopyReason> copied,
    const std::optional<QString> &errorMessage, const PasteChord &pasteChord)
{
    ExpansionNotificationContent content;
    content.title = snippet.displayTitle();
    if (errorMessage) {
        content.state = State::Error;
        content.subtleText = *errorMessage;
        content.secondLine = *errorMessage;
        content.accessibleText = content.title + QStringLiteral(": ") + *errorMessage;
    } else if (copied) {
        content.state = State::Copied;
        content.secondLine
            = QCoreApplication::translate("ExpansionNotificationView", "%1 to paste").arg(pasteChord.name());
        if (const QString why = sentenceOf(*copied); !why.isEmpty())
            content.secondLine = why + u' ' + content.secondLine;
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
