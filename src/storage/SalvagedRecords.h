#pragma once

#include <QtGlobal>

// What a load kept of a file it could read only in part (an element that is
// no JSON, an array that breaks off, a setting of the wrong type): the file
// is set aside whole and the load goes on with the rest.
struct SalvagedRecords
{
    // Records (or settings) read and kept; they are saved anew.
    qsizetype kept = 0;
    // Records that could not be read: only the set-aside copy holds them.
    qsizetype onlyInCopy = 0;
    // The file broke off before its end: whatever followed is in the copy
    // too, uncounted.
    bool brokeOff = false;

    bool operator==(const SalvagedRecords &) const = default;
};
