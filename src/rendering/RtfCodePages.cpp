#include "rendering/RtfCodePages.h"

#include <unicode/ucnv.h>

#include <array>
#include <utility>

namespace RtfCodePages {

int forCharset(int charset)
{
    // Windows' character sets (wingdi.h) and the Mac's (77).
    static constexpr std::array<std::pair<int, int>, 20> codePages {{
        {2, windowsWestern}, // symbol fonts map their bytes themselves
        {77, macRoman},
        {128, 932},
        {129, 949},
        {130, 1361},
        {134, 936},
        {136, 950},
        {161, 1253},
        {162, 1254},
        {163, 1258},
        {177, 1255},
        {178, 1256},
        {186, 1257},
        {204, 1251},
        {222, 874},
        {238, 1250},
        {254, 437},
        {255, 850},
        {0, 0},
        {1, 0},
    }};
    for (const auto &[set, codePage] : codePages) {
        if (set == charset)
            return codePage;
    }
    return 0;
}

namespace {

QByteArray icuName(int codePage)
{
    switch (codePage) {
    case 437:
    case 850:
        return "ibm-" + QByteArray::number(codePage);
    case macRoman:
        return "macintosh";
    default:
        return "windows-" + QByteArray::number(codePage);
    }
}

} // namespace

Decoder::Decoder() = default;
Decoder::~Decoder() = default;

void Decoder::Close::operator()(UConverter *converter) const
{
    ucnv_close(converter);
}

UConverter *Decoder::converter(int codePage)
{
    auto found = m_converters.find(codePage);
    if (found == m_converters.end()) {
        UErrorCode status = U_ZERO_ERROR;
        UConverter *opened = ucnv_open(icuName(codePage).constData(), &status);
        // A code page ICU lacks is remembered as missing, not retried.
        found = m_converters.emplace(codePage, U_SUCCESS(status) ? opened : nullptr).first;
    }
    return found->second.get();
}

QString Decoder::decode(QByteArrayView bytes, int codePage)
{
    UConverter *icu = converter(codePage);
    if (!icu)
        icu = converter(windowsWestern);
    if (!icu)
        return QString::fromLatin1(bytes);
    ucnv_reset(icu);
    // A byte gives at most two UTF-16 units in any code page.
    QString text(2 * bytes.size() + 2, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(icu, reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
        bytes.data(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return QString(bytes.size(), QChar::ReplacementCharacter);
    text.truncate(length);
    return text;
}

} // namespace RtfCodePages
