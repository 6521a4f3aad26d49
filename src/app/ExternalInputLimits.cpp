#include "app/ExternalInputLimits.h"

#include "base/Graphemes.h"

namespace ExternalInputLimits {

namespace {

bool holdsOverlongMarkRun(QStringView text)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        run = QChar::combiningClass(codePoint) == 0 ? 0 : run + 1;
        if (run > maxMarksPerCharacter)
            return true;
    }
    return false;
}

} // namespace

bool exceedsMaxLength(QStringView text)
{
    if (text.size() > maxTextUnits)
        return true;
    // Every character is at least one UTF-16 unit: a short text needs no count.
    if (text.size() > maxTextLength && Graphemes::indexOfOffset(text, maxTextLength) < text.size())
        return true;
    return holdsOverlongMarkRun(text);
}

} // namespace ExternalInputLimits
