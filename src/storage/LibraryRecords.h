#pragma once

#include "base/Json.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <exception>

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

// The exact text of each element of the file's top-level array, without the
// whitespace around it. Throws JsonDecodeError when the file is not one
// array; whether each element is valid JSON is left to its own parse.
QList<QByteArrayView> elementTexts(QByteArrayView file);

// One element's JSON value; throws JsonDecodeError when it is not valid JSON.
Json parseElement(QByteArrayView element);

// How the user knows an element that cannot be read; `position` counts from 0.
QString nameOf(const Json &element, qsizetype position);

// Reads every element with `decode`, which throws for a record it cannot
// read; such a record is kept as written instead of failing the file. An
// element that is not valid JSON fails the whole file (JsonDecodeError): a
// file written back with it would no longer be JSON.
template <typename T, typename Decode> ReadRecords<T> read(QByteArrayView file, Decode decode)
{
    const QList<QByteArrayView> elements = elementTexts(file);
    ReadRecords<T> read;
    read.records.reserve(elements.size());
    for (qsizetype position = 0; position < elements.size(); ++position) {
        const QByteArrayView element = elements.at(position);
        const Json json = parseElement(element);
        try {
            read.records.append(decode(json));
        } catch (const std::exception &error) {
            read.unread.append({element.toByteArray(), nameOf(json, position), error.what()});
        }
    }
    return read;
}

} // namespace LibraryRecords
