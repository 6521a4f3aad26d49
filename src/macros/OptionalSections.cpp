#include "macros/OptionalSections.h"

#include "base/Graphemes.h"
#include "macros/MarkerCharacters.h"

#include <vector>

using namespace MarkerCharacters;

namespace {

// One open section: whether its content is kept, and whether the text
// around it is.
struct Level
{
    bool on;
    bool outerOn;
};

} // namespace

ResolvedText resolveOptionalSections(QStringView text, const QHash<QString, bool> &values)
{
    const QList<QStringView> characters = Graphemes::split(text);
    const qsizetype n = characters.size();
    ResolvedTextBuilder result(n);

    // Sections nest as deep as the content's macros do; the levels live on
    // the heap so that no content can exhaust the call stack.
    std::vector<Level> levels {{true, true}};
    qsizetype i = 0;
    result.record(0, true);
    while (i < n) {
        const Level level = levels.back();
        const char16_t marker = markerOf(characters[i]);
        if (marker == optionalEnd) {
            ++i;
            if (levels.size() > 1) {
                result.record(i, level.outerOn);
                levels.pop_back();
            } else {
                result.record(i, level.on); // a stray end at the top is dropped
            }
            continue;
        }
        if (marker == optionalStart) {
            ++i;
            result.record(i, level.on);
            QString key;
            while (i < n && markerOf(characters[i]) != optionalKeyEnd && markerOf(characters[i]) != optionalEnd) {
                key += characters[i++];
                result.record(i, level.on);
            }
            if (i == n)
                break;
            if (markerOf(characters[i]) == optionalEnd)
                continue; // the start is abandoned; the end closes the enclosing section
            ++i;
            const bool sectionOn = level.on && values.value(key, false);
            result.record(i, sectionOn);
            levels.push_back({sectionOn, level.on});
            continue;
        }
        if (level.on && marker != optionalKeyEnd)
            result.append(characters[i]);
        ++i;
        result.record(i, level.on);
    }
    return result.take();
}
