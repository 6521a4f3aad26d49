#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Unpacks a ZIP archive held in memory: stored and deflated entries, through
// the central directory (its count from the ZIP64 end record where there is
// one), or by scanning local headers from the start when the directory yields
// nothing. Directories and "__MACOSX/" entries (the resource forks another
// system's archiver adds, under that fixed name) are left out. An archive of
// more entries than an import takes is refused with a sentence naming them.
// Nothing is written to disk, so entry names are only labels, whatever they
// hold. An entry that cannot be read (broken, over a limit) is skipped with a
// warning naming it; an archive whose directory is broken or whose entries
// together pass the total limit throws an ImportError parse error naming the
// Alfred archive, its only user.
namespace SimpleZipReader {

struct ZipEntry
{
    QString fileName;
    QByteArray data;

    bool operator==(const ZipEntry &) const = default;
};

inline constexpr qint64 maxEntryBytes = 16LL * 1024 * 1024;
inline constexpr qint64 maxTotalBytes = 64LL * 1024 * 1024;
// Entries above this size must not inflate by more than maxInflationRatio.
inline constexpr qint64 ratioCheckedFromBytes = 1024LL * 1024;
inline constexpr qint64 maxInflationRatio = 100;

// An entry left out, and why ("is cut off"); no name for the rest of an
// archive whose file headers break off.
struct SkippedEntry
{
    std::optional<QString> name;
    QString reason;

    // Beside what was read: "'a.json' in the Alfred archive was skipped: it
    // is cut off."
    QString warning() const;
    // When nothing could be read: "'a.json' is cut off".
    QString cause() const;

    bool operator==(const SkippedEntry &) const = default;
};

struct Contents
{
    QList<ZipEntry> entries;
    QList<SkippedEntry> skipped;
};

Contents read(const QByteArray &archive);

// The offset of the end-of-central-directory record: the one nearest the
// end whose comment reaches exactly to the end of the archive.
std::optional<qsizetype> findEndOfCentralDirectory(const QByteArray &archive);

// Raw DEFLATE into exactly `uncompressedSize` bytes; none when the stream is
// broken, ends early or would produce more.
std::optional<QByteArray> inflate(const QByteArray &compressed, qint64 uncompressedSize);

} // namespace SimpleZipReader
