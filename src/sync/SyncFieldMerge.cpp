#include "sync/SyncFieldMerge.h"

#include <algorithm>
#include <array>

namespace SyncFieldMerge {

namespace {

// Fields that change together: a text and its formatting or image.
struct Part
{
    bool (*same)(const Snippet &, const Snippet &);
    void (*take)(Snippet &into, const Snippet &from);
};

template <auto... Fields> constexpr Part fields()
{
    return {[](const Snippet &a, const Snippet &b) { return ((a.*Fields == b.*Fields) && ...); },
        [](Snippet &into, const Snippet &from) { ((into.*Fields = from.*Fields), ...); }};
}

// The image's bytes travel with the text but are not compared: the server's
// copy has them while the library keeps them in a file.
constexpr Part text {[](const Snippet &a, const Snippet &b) {
                         return a.content == b.content && a.richTextData == b.richTextData
                             && a.contentType == b.contentType && a.codeLanguage == b.codeLanguage
                             && a.imageFileName == b.imageFileName;
                     },
    [](Snippet &into, const Snippet &from) {
        into.content = from.content;
        into.richTextData = from.richTextData;
        into.contentType = from.contentType;
        into.codeLanguage = from.codeLanguage;
        into.imageFileName = from.imageFileName;
        into.imageData = from.imageData;
    }};

// Application icons do not travel: only the names of the applications count.
constexpr Part applications {[](const Snippet &a, const Snippet &b) {
                                 return a.appFilterMode == b.appFilterMode
                                     && std::equal(a.filteredApps.cbegin(), a.filteredApps.cend(),
                                         b.filteredApps.cbegin(), b.filteredApps.cend(),
                                         [](const AppIdentifier &x, const AppIdentifier &y) {
                                             return x.bundleId == y.bundleId && x.name == y.name;
                                         });
                             },
    [](Snippet &into, const Snippet &from) {
        into.appFilterMode = from.appFilterMode;
        into.filteredApps = from.filteredApps;
    }};

constexpr std::array parts {text, applications, fields<&Snippet::abbreviation>(), fields<&Snippet::label>(),
    fields<&Snippet::groupId>(), fields<&Snippet::tags>(), fields<&Snippet::isEnabled>(),
    fields<&Snippet::caseSensitivity>(), fields<&Snippet::triggerMode>(), fields<&Snippet::hotkey>(),
    fields<&Snippet::matchType>()};

} // namespace

Merged merge(const Snippet &base, const Snippet &newer, const Snippet &older)
{
    Merged merged {newer, false};
    for (const Part &part : parts) {
        if (part.same(older, base) || part.same(older, newer))
            continue;
        if (part.same(newer, base))
            part.take(merged.snippet, older);
        else
            merged.overlapped = true;
    }
    return merged;
}

} // namespace SyncFieldMerge
