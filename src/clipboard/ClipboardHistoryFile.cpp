#include "clipboard/ClipboardHistoryFile.h"

#include "base/Json.h"
#include "clipboard/ClipboardHistoryCipher.h"
#include "clipboard/ClipboardHistoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

namespace ClipboardHistoryFile {

namespace {

using Read = std::variant<Opened, Unreadable, TooLarge>;

Unreadable unreadable(const ClipboardCipherError &error)
{
    return {.keyringUnavailable = error.kind == ClipboardCipherError::Kind::keyringUnavailable,
        .keyringLocked = error.keyringLocked,
        .detail = error.detail};
}

std::variant<QByteArray, QString> readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return bytes;
}

// The items an index names, from their files.
Read openItems(const QList<ClipboardHistoryStore::IndexEntry> &index, const QString &path, qint64 sizeLimit,
    ClipboardHistoryCipher &cipher)
{
    const QString folder = ClipboardHistoryStore::itemFolder(path);
    QList<ClipboardHistoryStore::IndexEntry> present;
    QSet<QUuid> named;
    Opened opened {.items = {}, .fromItemFiles = true};
    qint64 total = 0;
    for (const ClipboardHistoryStore::IndexEntry &entry : index) {
        if (named.contains(entry.id))
            continue;
        named.insert(entry.id);
        const QFileInfo info(ClipboardHistoryStore::itemPath(folder, entry.id));
        if (!info.exists()) {
            ++opened.missingItems;
            continue;
        }
        total += info.size();
        present.append(entry);
    }
    if (total > sizeLimit)
        return TooLarge {};
    QList<QByteArray> files;
    for (const ClipboardHistoryStore::IndexEntry &entry : present) {
        auto bytes = readWhole(ClipboardHistoryStore::itemPath(folder, entry.id));
        if (const QString *error = std::get_if<QString>(&bytes))
            return Unreadable {.detail = *error};
        files.append(std::get<QByteArray>(std::move(bytes)));
    }
    auto plaintexts = cipher.decryptEach(files);
    if (const auto *error = std::get_if<ClipboardCipherError>(&plaintexts))
        return unreadable(*error);
    const QList<QByteArray> &payloads = std::get<QList<QByteArray>>(plaintexts);
    try {
        for (qsizetype index = 0; index < present.size(); ++index) {
            ClipboardHistoryItem item = ClipboardHistoryStore::decodeItem(payloads.at(index));
            // Files swapped under each other's names open under the one key.
            if (item.id != present.at(index).id)
                return Unreadable {.detail = QStringLiteral("an item file holds another item")};
            item.timestamp = present.at(index).timestamp;
            opened.items.append(std::move(item));
        }
    } catch (const JsonDecodeError &error) {
        return Unreadable {.detail = error.message()};
    }
    return opened;
}

// The file, with its item folder when there is one, under a recovery name.
std::optional<QString> moveAside(const QString &path, const QString &kind)
{
    const QString target = recoveryPath(path, kind);
    const QString folder = ClipboardHistoryStore::itemFolder(path);
    const QString folderTarget = ClipboardHistoryStore::itemFolder(target);
    const bool hasFolder = QFileInfo(folder).isDir();
    if (hasFolder && !QDir().rename(folder, folderTarget))
        return std::nullopt;
    if (!QFile::rename(path, target)) {
        // Together or not at all: the next write would take the items for
        // leftovers of no index.
        if (hasFolder)
            QDir().rename(folderTarget, folder);
        return std::nullopt;
    }
    return target;
}

} // namespace

Read open(const QByteArray &bytes, const QString &path, qint64 sizeLimit, ClipboardHistoryCipher &cipher)
{
    QByteArray plaintext;
    const bool sealed = ClipboardHistoryCipher::isEncrypted(bytes);
    if (sealed) {
        auto decrypted = cipher.decrypt(bytes);
        if (const auto *error = std::get_if<ClipboardCipherError>(&decrypted))
            return unreadable(*error);
        plaintext = std::get<QByteArray>(std::move(decrypted));
    } else {
        plaintext = bytes;
    }
    try {
        auto decoded = ClipboardHistoryStore::decodeHistoryFile(plaintext);
        if (auto *items = std::get_if<QList<ClipboardHistoryItem>>(&decoded))
            return Opened {.items = std::move(*items), .wasPlaintext = !sealed};
        Read read = openItems(std::get<QList<ClipboardHistoryStore::IndexEntry>>(decoded), path, sizeLimit, cipher);
        if (auto *opened = std::get_if<Opened>(&read))
            opened->wasPlaintext = !sealed;
        return read;
    } catch (const JsonDecodeError &error) {
        return Unreadable {.detail = error.message()};
    }
}

Stored load(const QString &path, qint64 sizeLimit, ClipboardHistoryCipher &cipher)
{
    using State = Stored::State;
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (info.size() > sizeLimit)
        return Stored {.state = State::oversized, .movedTo = moveAside(path, QStringLiteral("oversized"))};
    auto bytes = readWhole(path);
    Read result = Unreadable {};
    if (const QString *error = std::get_if<QString>(&bytes))
        result = Unreadable {.detail = *error};
    else
        result = open(std::get<QByteArray>(bytes), path, sizeLimit - info.size(), cipher);
    if (auto *opened = std::get_if<Opened>(&result))
        return Stored {.state = State::opened, .opened = std::move(*opened)};
    if (std::holds_alternative<TooLarge>(result))
        return Stored {.state = State::oversized, .movedTo = moveAside(path, QStringLiteral("oversized"))};
    const Unreadable &failure = std::get<Unreadable>(result);
    if (failure.keyringUnavailable)
        return Stored {
            .state = State::keyringUnavailable, .detail = failure.detail, .keyringLocked = failure.keyringLocked};
    return Stored {
        .state = State::unreadable, .movedTo = moveAside(path, QStringLiteral("unreadable")), .detail = failure.detail};
}

QString recoveryPath(const QString &path, const QString &kind)
{
    const QString name = QStringLiteral("clipboard-history-%1-%2.json")
                             .arg(kind, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    return QFileInfo(path).dir().filePath(name);
}

} // namespace ClipboardHistoryFile
