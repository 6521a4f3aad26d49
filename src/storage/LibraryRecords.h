#pragma once

#include "base/Json.h"
#include "storage/RecordArrayReader.h"
#include "storage/SalvagedRecords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QString>

#include <exception>
#include <optional>
#include <string>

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
    // Elements that are no JSON, and whether the array broke off before its
    // end: these could not be written back, so the file is set aside whole
    // and only its copy holds them.
    qsizetype brokenElements = 0;
    bool brokeOff = false;
    // What was wrong first, for the log.
    std::string firstBreak;

    // None when every element was JSON.
    std::optional<SalvagedRecords> salvaged() const
    {
        if (brokenElements == 0 && !brokeOff)
            return std::nullopt;
        return SalvagedRecords {records.size() + unread.size(), brokenElements, brokeOff};
    }
};

namespace LibraryRecords {

// One element's JSON value; throws JsonDecodeError when it is not valid JSON.
Json parseElement(QByteArrayView element);

// How the user knows an element that cannot be read; `position` counts from 0.
QString nameOf(const Json &element, qsizetype position);

// Reads every element of the file's top-level array with `decode`, which
// throws for a record it cannot read; such a record is kept as written
// instead of failing the file. An element that is not valid JSON, and an
// array that breaks off, cannot be written back: they are counted (see
// ReadRecords::salvaged) and every other element is read all the same.
// Throws JsonDecodeError only for a file that is no array at all, and
// SourceReadError for a failing device.
template <typename T, typename Decode> ReadRecords<T> read(QIODevice &source, Decode decode)
{
    RecordArrayReader elements(source);
    ReadRecords<T> read;
    const auto noteBreak = [&read](const JsonDecodeError &error) {
        if (read.firstBreak.empty())
            read.firstBreak = error.what();
    };
    for (qsizetype position = 0;; ++position) {
        std::optional<QByteArrayView> element;
        try {
            element = elements.next();
        } catch (const JsonDecodeError &error) {
            if (!elements.hasOpened())
                throw;
            read.brokeOff = true;
            noteBreak(error);
            break;
        }
        if (!element)
            break;
        Json json;
        try {
            json = parseElement(*element);
        } catch (const JsonDecodeError &error) {
            ++read.brokenElements;
            noteBreak(error);
            continue;
        }
        try {
            read.records.append(decode(json));
        } catch (const std::exception &error) {
            read.unread.append({element->toByteArray(), nameOf(json, position), error.what()});
        }
    }
    return read;
}

} // namespace LibraryRecords
