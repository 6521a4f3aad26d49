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

Known load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
    return {names(document.value(QLatin1StringView("tags"))), names(document.value(QLatin1StringView("ownUploads")))};
}

bool save(const QString &path, const Known &known)
{
    const QJsonObject document {
        {QLatin1StringView("tags"), object(known.tags)}, {QLatin1StringView("ownUploads"), object(known.ownUploads)}};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(document).toJson(QJsonDocument::Compact));
    return file.commit();
}

} // namespace SyncChangeTags
