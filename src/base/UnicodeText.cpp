#include "base/UnicodeText.h"

#include "base/IcuString.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <algorithm>

namespace UnicodeText {

namespace {

const icu::Normalizer2 *nfcNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *normalizer = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? normalizer : nullptr;
}

char32_t codePointAt(QStringView text, qsizetype index, qsizetype *length)
{
    const QChar unit = text[index];
    if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(unit, text[index + 1]);
    }
    *length = 1;
    return unit.unicode();
}

// Below U+0300 no character decomposes or combines with the one before it,
// so such text is in NFC already.
bool isBelowCombiningMarks(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar unit) { return unit.unicode() < 0x300; });
}

// ASCII without capitals lower-cases to itself in every locale.
bool isLowerAscii(QStringView text)
{
    return std::all_of(
        text.begin(), text.end(), [](QChar unit) { return unit.unicode() < 0x80 && !(unit >= u'A' && unit <= u'Z'); });
}

} // namespace

bool isWhitespace(char32_t codePoint)
{
    return u_hasBinaryProperty(UChar32(codePoint), UCHAR_WHITE_SPACE);
}

bool isAllWhitespace(QStringView text)
{
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 0;
        if (!isWhitespace(codePointAt(text, i, &length)))
            return false;
        i += length;
    }
    return true;
}

QString trimmedWhitespace(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end) {
        qsizetype length = 0;
        if (!isWhitespace(codePointAt(text, start, &length)))
            break;
        start += length;
    }
    while (end > start) {
        qsizetype length = 1;
        qsizetype last = end - 1;
        if (last > start && text[last].isLowSurrogate() && text[last - 1].isHighSurrogate())
            --last;
        if (!isWhitespace(codePointAt(text, last, &length)))
            break;
        end = last;
    }
    return text.sliced(start, end - start).toString();
}

bool isControl(char32_t codePoint)
{
    return u_charType(UChar32(codePoint)) == U_CONTROL_CHAR;
}

bool containsControl(QStringView text)
{
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 0;
        if (isControl(codePointAt(text, i, &length)))
            return true;
        i += length;
    }
    return false;
}

QString nfc(QStringView text)
{
    if (isBelowCombiningMarks(text))
        return text.toString();
    const icu::Normalizer2 *normalizer = nfcNormalizer();
    if (!normalizer)
        return text.toString();
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString source = icuAlias(text);
    if (normalizer->isNormalized(source, status) && U_SUCCESS(status))
        return text.toString();
    status = U_ZERO_ERROR;
    const icu::UnicodeString normalized = normalizer->normalize(source, status);
    return U_SUCCESS(status) ? fromIcu(normalized) : text.toString();
}

bool canonicallyEqual(QStringView a, QStringView b)
{
    return a == b || nfc(a) == nfc(b);
}

QString canonicalKey(QStringView text)
{
    return nfc(text);
}

QString toLower(QStringView text, const char *locale)
{
    if (isLowerAscii(text))
        return text.toString();
    icu::UnicodeString copy = icuAlias(text);
    copy.toLower(icu::Locale(locale));
    return fromIcu(copy);
}

QString toUpper(QStringView text, const char *locale)
{
    icu::UnicodeString copy = icuAlias(text);
    copy.toUpper(icu::Locale(locale));
    return fromIcu(copy);
}

QString caseFoldKey(QStringView text)
{
    icu::UnicodeString folded = icuAlias(text);
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    return nfc(fromIcu(folded));
}

int compareCaseInsensitive(QStringView a, QStringView b)
{
    return caseFoldKey(a).compare(caseFoldKey(b));
}

bool equalCaseInsensitive(QStringView a, QStringView b)
{
    return compareCaseInsensitive(a, b) == 0;
}

bool containsCaseInsensitive(QStringView haystack, QStringView needle)
{
    if (needle.isEmpty())
        return true;
    return caseFoldKey(haystack).contains(caseFoldKey(needle));
}

} // namespace UnicodeText
