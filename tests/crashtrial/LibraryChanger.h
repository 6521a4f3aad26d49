#pragma once

#include <QString>

#include <chrono>

// The child of a crash trial: loads the library in the data folder with the
// real stores and keeps changing it (snippet edits with and without versions,
// adds, deletes, image snippets, group and settings changes, imports of
// thousands going in a slice at a time) in bursts, with the real debounced
// saves, until it is killed. Every file step goes through a journal on
// `journalDescriptor`; "ready" is written there once loaded.
struct LibraryChangerOptions
{
    QString dataFolder;
    QString defaultsFile;
    quint64 seed = 0;
    std::chrono::milliseconds saveDelay {20};
    int journalDescriptor = 1;
};

int runLibraryChanger(const LibraryChangerOptions &options);
