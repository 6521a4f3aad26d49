// The clipboard history file's reader on any bytes, as the load reads the
// file and, sealed with a fixed test key, as the payload inside a seal: it
// must give items or a refusal, never crash, and what it read must be
// written and read back as the same items.

#include "FuzzInput.h"

#include "clipboard/ClipboardHistoryCipher.h"
#include "clipboard/ClipboardHistoryFile.h"
#include "platform/fake/FakeSecretStore.h"
#include "storage/KeychainHelper.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

ClipboardHistoryCipher &testCipher()
{
    static FakeSecretStore store;
    static KeychainHelper keychain(store);
    static const bool keyed = !store.write(QString::fromLatin1(KeychainHelper::service),
        QString::fromLatin1(ClipboardHistoryCipher::keyAccount), QByteArray(ClipboardHistoryCipher::keySize, '\x5a'));
    FUZZ_CHECK(keyed);
    static ClipboardHistoryCipher cipher(keychain);
    return cipher;
}

// No item file is ever there: an index opens as its missing items.
const QString historyFile = QStringLiteral("/nonexistent/clipboard-history.json");
constexpr qint64 sizeLimit = 67'108'864;

std::variant<ClipboardHistoryFile::Opened, ClipboardHistoryFile::Unreadable, ClipboardHistoryFile::TooLarge> open(
    const QByteArray &bytes)
{
    return ClipboardHistoryFile::open(bytes, historyFile, sizeLimit, testCipher());
}

void checkRoundTrip(
    const std::variant<ClipboardHistoryFile::Opened, ClipboardHistoryFile::Unreadable, ClipboardHistoryFile::TooLarge>
        &read)
{
    const auto *opened = std::get_if<ClipboardHistoryFile::Opened>(&read);
    if (!opened)
        return;
    const auto sealed = testCipher().encrypt(ClipboardHistoryPayload::encode(opened->items));
    FUZZ_CHECK(std::holds_alternative<QByteArray>(sealed));
    const auto again = open(std::get<QByteArray>(sealed));
    const auto *reopened = std::get_if<ClipboardHistoryFile::Opened>(&again);
    FUZZ_CHECK(reopened && !reopened->wasPlaintext && reopened->items == opened->items);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkRoundTrip(open(bytes));
    const auto sealed = testCipher().encrypt(bytes);
    FUZZ_CHECK(std::holds_alternative<QByteArray>(sealed));
    checkRoundTrip(open(std::get<QByteArray>(sealed)));
    return 0;
}
