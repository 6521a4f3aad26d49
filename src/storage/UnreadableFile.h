#pragma once

#include "storage/LibraryFile.h"
#include "storage/SalvagedRecords.h"

#include <QString>
#include <QStringList>

#include <optional>

// A library file that the start-up load could not read, whole or in part,
// and what became of it: set aside under a new name beside the others, or,
// when even that failed, left in place and never written over in this run;
// or, when only some of its entries could not be read, read otherwise, with
// those entries kept in it as written. Stores keep the record for the whole
// run, so that the user can be told once.
struct UnreadableFile
{
    LibraryFile file = LibraryFile::Snippets;
    // None: left in place.
    std::optional<QString> setAsidePath;
    // Empty when the whole file could not be read; else the entries that
    // could not, by the names the user knows them by.
    QStringList unreadEntries;
    // For a file set aside although some of its records could be read: how
    // many were kept and how many only the set-aside copy holds.
    std::optional<SalvagedRecords> salvaged = std::nullopt;

    bool operator==(const UnreadableFile &) const = default;
};
