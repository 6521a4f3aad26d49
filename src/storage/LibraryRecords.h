#pragma once

#include "base/Json.h"
#include "storage/RecordArrayReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

// A record of a library list file that this version cannot read: a bad id,
// an unknown option, a missing or mistyped value, or a record from a newer
// version. It is kept exactly as written and written back on every save, so
// that reading a file never costs the user an entry.
struct UnreadRecord
{
    // From the record's first byte to its last, as it stands in the file.
    QByteArray text;
    // How the user knows it: its abbreviation, label, name or id, else its
    // place in the file ("entry 3").
    QString name;
    // Why it could not be read, for the log.
    std::string reason;
};

template <typename T> struct ReadRecords
{
    QList<T> records; // file order
    QList<UnreadRecord> unread; // file order
};

namespace LibraryRecords {

// One element's JSON value; throws JsonDecodeError when it is not valid JSON.
Json parseElement(QByteArrayView element);

// How the user knows an element that cannot be read; `position` counts from 0.
QString nameOf(const Json &element, qsizetype position);

// Reads every element of the file's top-level array with `decode`, which
// throws for a record it cannot read; such a record is kept as written
// instead of failing the file. An element that is not valid JSON fails the
// whole file (JsonDecodeError): a file written back with it would no longer
// be JSON. The file's shape is checked to its end first, so a file that is
// no array says so whatever its elements hold. A failing device throws
// SourceReadError.
template <typename T, typename Decode> ReadRecords<T> read(QIODevice &source, Decode decode)
{
    RecordArrayReader elements(source);
    ReadRecords<T> read;
    std::optional<JsonDecodeError> brokenElement;
    for (qsizetype position = 0; const std::optional<QByteArrayView> element = elements.next(); ++position) {
        if (brokenElement)
            continue;
        Json json;
        try {
            json = parseElement(*element);
        } catch (const JsonDecodeError &error) {
            brokenElement = error;
            continue;
        }
        try {
            read.records.append(decode(json));
        } catch (const std::exception &error) {
            read.unread.append({element->toByteArray(), nameOf(json, position), error.what()});
        }
    }
    if (brokenElement)
        throw *brokenElement;
    return read;
}

} // namespace LibraryRecords
