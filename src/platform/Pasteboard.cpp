#include "platform/Pasteboard.h"

#include <future>
#include <vector>

Pasteboard::~Pasteboard() = default;

std::optional<PasteboardContent> Pasteboard::snapshot(Selection selection)
{
    return read(selection, [](const QStringList &offered) { return offered; });
}

bool Pasteboard::writeForPaste(Selection selection, const PasteboardContent &content)
{
    return write(selection, markedAsPaste(content));
}

std::optional<Pasteboard::PendingContent> Pasteboard::beginSnapshot(Selection)
{
    return std::nullopt;
}

QList<std::optional<Pasteboard::PendingContent>> Pasteboard::beginSnapshots(const QList<Selection> &selections)
{
    return eachAtOnce(selections, [this](Selection selection) { return beginSnapshot(selection); });
}

QList<std::optional<Pasteboard::PendingContent>> Pasteboard::eachAtOnce(
    const QList<Selection> &selections, const std::function<std::optional<PendingContent>(Selection)> &begin)
{
    std::vector<std::future<std::optional<PendingContent>>> begins;
    for (const Selection selection : selections)
        begins.push_back(std::async(std::launch::async, begin, selection));
    QList<std::optional<PendingContent>> begun;
    for (std::future<std::optional<PendingContent>> &each : begins)
        begun.append(each.get());
    return begun;
}

Pasteboard::PendingContent Pasteboard::readInBackground(Selection selection, FormChoice choose)
{
    return QtFuture::makeReadyFuture(read(selection, choose));
}

PasteboardContent markedAsPaste(const PasteboardContent &content)
{
    // Empty content gives the selection up: there is no offer to mark.
    if (content.isEmpty())
        return content;
    PasteboardContent marked = content;
    marked.append({QString::fromLatin1(pasteMarkFormat), QByteArray(pasteMarkValue)});
    marked.append({QString::fromLatin1(copyQHiddenFormat), QByteArray(copyQHiddenValue)});
    return marked;
}

bool isPasteMark(const QString &format)
{
    return format == QLatin1String(pasteMarkFormat) || format == QLatin1String(copyQHiddenFormat);
}

PasteboardContent plainTextContent(const QString &text)
{
    return {{QStringLiteral("text/plain"), text.toUtf8()}};
}

std::optional<QString> plainTextIn(const PasteboardContent &content)
{
    for (const PasteboardItem &item : content) {
        if (item.format == u"text/plain")
            return QString::fromUtf8(item.data);
    }
    return std::nullopt;
}

namespace {

QStringList plainTextChoice(const QStringList &offered)
{
    static const QString plainText = QStringLiteral("text/plain");
    return offered.contains(plainText) ? QStringList {plainText} : QStringList();
}

} // namespace

QFuture<std::optional<QString>> plainTextOf(Pasteboard &pasteboard, Pasteboard::Selection selection)
{
    return pasteboard.readInBackground(selection, plainTextChoice)
        .then([](const std::optional<PasteboardContent> &content) {
            return content ? plainTextIn(*content) : std::nullopt;
        });
}

QFuture<QString> plainTextInBackground(Pasteboard &pasteboard, Pasteboard::Selection selection)
{
    return plainTextOf(pasteboard, selection).then([](const std::optional<QString> &text) {
        return text.value_or(QString());
    });
}
