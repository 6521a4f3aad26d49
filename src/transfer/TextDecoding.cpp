#include "transfer/TextDecoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>

namespace TextDecoding {

std::optional<QString> decode(const QByteArray &bytes, const char *encoding)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(encoding, &status), ucnv_close);
    if (U_FAILURE(status))
        return std::nullopt;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // No encoding makes more UTF-16 units than it has bytes, plus a BOM's worth.
    QString text(bytes.size() + 2, Qt::Uninitialized);
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
        bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    text.truncate(length);
    return text;
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    if (!QByteArrayView(bytes).isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

const char *likelyUtf16(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return "UTF-16";
    qsizetype evenNuls = 0;
    qsizetype oddNuls = 0;
    for (qsizetype index = 0; index < bytes.size(); ++index) {
        if (bytes[index] == '\0')
            ++(index % 2 == 0 ? evenNuls : oddNuls);
    }
    if (evenNuls == 0 && oddNuls == 0)
        return nullptr;
    return evenNuls > oddNuls ? "UTF-16BE" : "UTF-16LE";
}

std::optional<QString> decodeTextFile(const QByteArray &bytes)
{
    std::optional<QString> text = bytes.contains('\0') ? std::nullopt : decodeUtf8(bytes);
    if (!text) {
        if (const char *utf16 = likelyUtf16(bytes))
            text = decode(bytes, utf16);
    }
    if (text && text->startsWith(QChar(0xFEFF)))
        text->remove(0, 1);
    return text;
}

std::optional<LegacyText> decodeLegacyText(const QByteArray &bytes)
{
    const auto nonEmpty = [](std::optional<QString> text, std::optional<QString> guess = std::nullopt) {
        return text && !text->isEmpty() ? std::optional<LegacyText>({std::move(*text), std::move(guess)})
                                        : std::nullopt;
    };
    // NUL bytes are valid UTF-8 but no text file holds them: they are the
    // high bytes of UTF-16 text.
    const char *utf16 = likelyUtf16(bytes);
    if (!bytes.contains('\0')) {
        if (auto text = nonEmpty(decodeUtf8(bytes)))
            return text;
    }
    if (utf16) {
        if (auto text = nonEmpty(decode(bytes, utf16)))
            return text;
    }
    if (auto text = nonEmpty(decode(bytes, "macintosh"), QStringLiteral("Mac OS Roman")))
        return text;
    return nonEmpty(decode(bytes, "ISO-8859-1"), QStringLiteral("ISO Latin 1"));
}

} // namespace TextDecoding
