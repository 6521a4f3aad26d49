#pragma once

#include <QString>

// Why a whole import failed. Importers throw it while reading; the entry
// points hand it back as a value. `description()` is the sentence the import
// sheet shows.
struct ImportError
{
    enum class Kind {
        InvalidFormat, // payload: the source's display name
        ParseError, // payload: the message
        UnsupportedVersion, // payload: the source's display name
        FileNotFound,
        // The system refused a read: payload is the file name, detail the
        // system's own text.
        FileUnreadable,
        // The file was read but cannot be imported, for a reason beyond its
        // format (its size, nothing usable in it): payload is the sentence.
        Refused,
    };

    Kind kind;
    QString payload;
    QString detail;

    static ImportError invalidFormat(const QString &source) { return {Kind::InvalidFormat, source, {}}; }
    static ImportError parseError(const QString &message) { return {Kind::ParseError, message, {}}; }
    static ImportError unsupportedVersion(const QString &source) { return {Kind::UnsupportedVersion, source, {}}; }
    static ImportError fileNotFound() { return {Kind::FileNotFound, {}, {}}; }
    static ImportError fileUnreadable(const QString &fileName, const QString &systemText)
    {
        return {Kind::FileUnreadable, fileName, systemText};
    }
    // Text that is not UTF-8, in the same words for every source.
    static ImportError notUtf8(const QString &fileName);
    // The refusals by size, each naming its limit.
    static ImportError tooManyCharacters();
    static ImportError tooManyValues();
    static ImportError tooManyVariables();
    static ImportError outOfMemory();
    static ImportError refused(const QString &sentence) { return {Kind::Refused, sentence, {}}; }

    QString description() const;

    bool operator==(const ImportError &) const = default;
};
