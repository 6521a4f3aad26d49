#include "app/ExternalInputLimits.h"

#include "base/Graphemes.h"

namespace ExternalInputLimits {

bool exceedsMaxLength(QStringView text)
{
    // Every character is at least one UTF-16 unit: a short text needs no count.
    if (text.size() <= maxTextLength)
        return false;
    return Graphemes::indexOfOffset(text, maxTextLength) < text.size();
}

} // namespace ExternalInputLimits
