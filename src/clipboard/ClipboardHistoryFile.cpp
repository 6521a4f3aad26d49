#include "clipboard/ClipboardHistoryFile.h"

#include "base/Json.h"
#include "clipboard/ClipboardHistoryCipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace ClipboardHistoryFile {

namespace {

std::optional<QString> moveAside(const QString &path, const QString &kind)
{
    const QString target = recoveryPath(path, kind);
    if (!QFile::rename(path, target))
        return std::nullopt;
    return target;
}

} // namespace

std::variant<Opened, Unreadable> open(const QByteArray &bytes, ClipboardHistoryCipher &cipher)
{
    Opened opened;
    QByteArray plaintext;
    if (ClipboardHistoryCipher::isEncrypted(bytes)) {
        auto decrypted = cipher.decrypt(bytes);
        if (const auto *error = std::get_if<ClipboardCipherError>(&decrypted))
            return Unreadable {.keyringUnavailable = error->kind == ClipboardCipherError::Kind::keyringUnavailable,
                .keyringLocked = error->keyringLocked,
                .detail = error->detail};
        plaintext = std::get<QByteArray>(std::move(decrypted));
    } else {
        plaintext = bytes;
        opened.wasPlaintext = true;
    }
    try {
        opened.items = ClipboardHistoryPayload::decode(plaintext);
    } catch (const JsonDecodeError &error) {
        return Unreadable {.detail = error.message()};
    }
    return opened;
}

Stored load(const QString &path, qint64 sizeLimit, ClipboardHistoryCipher &cipher)
{
    using State = Stored::State;
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (info.size() > sizeLimit)
        return Stored {.state = State::oversized, .movedTo = moveAside(path, QStringLiteral("oversized"))};
    QFile file(path);
    QByteArray bytes;
    std::variant<Opened, Unreadable> result = Unreadable {};
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
        if (file.error() == QFileDevice::NoError)
            result = open(bytes, cipher);
        else
            result = Unreadable {.detail = file.errorString()};
        file.close();
    } else {
        result = Unreadable {.detail = file.errorString()};
    }
    if (auto *opened = std::get_if<Opened>(&result))
        return Stored {.state = State::opened, .opened = std::move(*opened)};
    const Unreadable &unreadable = std::get<Unreadable>(result);
    if (unreadable.keyringUnavailable)
        return Stored {
            .state = State::keyringUnavailable, .detail = unreadable.detail, .keyringLocked = unreadable.keyringLocked};
    return Stored {.state = State::unreadable,
        .movedTo = moveAside(path, QStringLiteral("unreadable")),
        .detail = unreadable.detail};
}

QString recoveryPath(const QString &path, const QString &kind)
{
    const QString name = QStringLiteral("clipboard-history-%1-%2.json")
                             .arg(kind, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    return QFileInfo(path).dir().filePath(name);
}

} // namespace ClipboardHistoryFile
