#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

// A file whose contents travel with a record. On the way up it names the
// file to upload, which must stay in place until the save has answered; in a
// record that came from the server it names a local copy of the bytes, kept
// on disk as long as any copy of the record holds the asset.
struct CloudAsset
{
    QString filePath;
    // Removes a downloaded copy when the last holder lets go; empty for
    // files the caller owns.
    std::shared_ptr<const void> download;

    // A server's copy of asset bytes as a private file, removed when the
    // last copy of the asset goes. A file that cannot be written gives an
    // asset whose file is missing, which readers report as unreadable.
    static CloudAsset downloaded(const QByteArray &bytes);
    // The bytes of the file to upload; none when it cannot be read.
    std::optional<QByteArray> readBytes() const;

    bool operator==(const CloudAsset &other) const { return filePath == other.filePath; }
};

// The kinds a record field can hold.
using CloudValue = std::variant<QString, QStringList, qint64, bool, QDateTime, QByteArray, CloudAsset>;

// One record of the cloud database: a type, a name unique within its zone,
// the server's change tag of the version it was read from (empty for a
// record the server has not seen), and named fields. Dates keep their
// milliseconds, since conflict rules compare them.
struct CloudRecord
{
    using Fields = QMap<QString, CloudValue>;

    QString recordType;
    QString recordName;
    QString zoneName;
    QString changeTag;
    Fields fields;

    // The field's value when it holds that kind; a missing field and one of
    // another kind read alike.
    template <typename T> const T *get(const QString &key) const
    {
        const auto found = fields.constFind(key);
        return found == fields.cend() ? nullptr : std::get_if<T>(&*found);
    }
    // No value removes the field.
    void set(const QString &key, std::optional<CloudValue> value)
    {
        if (value)
            fields.insert(key, std::move(*value));
        else
            fields.remove(key);
    }
};
