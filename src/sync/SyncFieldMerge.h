#pragma once

#include "model/Snippet.h"

// Two machines' edits of one snippet made from the same server version:
// each part of the snippet (its text, abbreviation, label, group, shortcut
// and so on) goes to the machine that changed it, so that a move on one
// machine and an edit of the text on the other both survive.
namespace SyncFieldMerge {

struct Merged
{
    Snippet snippet;
    // Both machines changed one part differently: the newer edit's value
    // stands there, and the older edit's is lost unless kept elsewhere.
    bool overlapped = false;
};

// `newer` with every part that only `older` changed since `base` taken from
// `older`. Usage, dates and the deletion are left to the caller.
Merged merge(const Snippet &base, const Snippet &newer, const Snippet &older);

} // namespace SyncFieldMerge
