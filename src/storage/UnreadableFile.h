#pragma once

#include "storage/LibraryFile.h"

#include <QString>

#include <optional>

// A library file that the start-up load could not read, and what became of
// it: set aside under a new name beside the others, or, when even that
// failed, left in place and never written over in this run. Stores keep the
// record for the whole run, so that the user can be told once.
struct UnreadableFile
{
    LibraryFile file = LibraryFile::Snippets;
    // None: left in place.
    std::optional<QString> setAsidePath;

    bool operator==(const UnreadableFile &) const = default;
};
