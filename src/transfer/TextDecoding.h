#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Decodes bytes in a named ICU encoding, refusing (rather than replacing)
// any byte sequence the encoding does not define.
namespace TextDecoding {

std::optional<QString> decode(const QByteArray &bytes, const char *encoding);

// UTF-8 only, without a byte-order mark being dropped.
std::optional<QString> decodeUtf8(const QByteArray &bytes);

// The UTF-16 flavour worth trying: by the byte-order mark, else by where the
// NUL bytes of ASCII text fall; none when neither points to UTF-16, so that
// 8-bit text is never read as UTF-16.
const char *likelyUtf16(const QByteArray &bytes);

// A text file's contents: UTF-8 without NUL bytes (valid UTF-8, but no text
// file holds them: they are the high bytes of UTF-16 text), else UTF-16
// where likelyUtf16 points to it; none otherwise. A leading byte-order mark
// is dropped.
std::optional<QString> decodeTextFile(const QByteArray &bytes);

struct LegacyText
{
    QString text;
    // Set when the text was read in an 8-bit encoding, as a guess the user
    // is told about: "Mac OS Roman" or "ISO Latin 1".
    std::optional<QString> guessedEncoding;
};

// Tries UTF-8, plausible UTF-16, Mac OS Roman and ISO Latin 1 in this order;
// the first that decodes to a non-empty text wins.
std::optional<LegacyText> decodeLegacyText(const QByteArray &bytes);

} // namespace TextDecoding
