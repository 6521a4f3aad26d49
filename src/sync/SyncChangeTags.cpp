#include "sync/SyncChangeTags.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace SyncChangeTags {

namespace {

QHash<QString, QString> names(const QJsonValue &value)
{
    QHash<QString, QString> tags;
    const QJsonObject object = value.toObject();
    for (auto entry = object.constBegin(); entry != object.constEnd(); ++entry) {
        if (entry.value().isString())
            tags.insert(entry.key(), entry.value().toString());
    }
    return tags;
}

QJsonObject object(const QHash<QString, QString> &tags)
{
    QJsonObject object;
    for (auto entry = tags.constBegin(); entry != tags.constEnd(); ++entry)
        object.insert(entry.key(), entry.value());
    return object;
}

} // namespace

Known fromJson(const QByteArray &bytes)
{
    const QJsonObject document = QJsonDocument::fromJson(bytes).object();
    return {names(document.value(QLatin1StringView("tags"))), names(document.value(QLatin1StringView("ownUploads")))};
}

QByteArray toJson(const Known &known)
{
    const QJsonObject document {
        {QLatin1StringView("tags"), object(known.tags)}, {QLatin1StringView("ownUploads"), object(known.ownUploads)}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

Known load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromJson(file.readAll());
}

bool save(const QString &path, const Known &known)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(toJson(known));
    return file.commit();
}

} // namespace SyncChangeTags
