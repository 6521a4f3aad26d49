#pragma once

#include <QString>

#include <array>
#include <cstddef>

// The four library files in the data folder, each written only through the
// file layer.
enum class LibraryFile { Snippets, Groups, Settings, Versions };

inline constexpr std::array allLibraryFiles {
    LibraryFile::Snippets, LibraryFile::Groups, LibraryFile::Settings, LibraryFile::Versions};

constexpr std::size_t indexOf(LibraryFile file)
{
    return static_cast<std::size_t>(file);
}

// "snippets.json", "groups.json", "settings.json", "versions.json".
QString fileNameOf(LibraryFile file);
