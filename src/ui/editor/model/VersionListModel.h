#pragma once

#include "model/Snippet.h"
#include "model/SnippetVersion.h"

#include <QAbstractListModel>
#include <QDateTime>

// The rows of the version history: a snippet's saved versions, newest
// first, each with the texts its row shows, told against the snippet as it
// is now.
class VersionListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        // The version's note, else what it changed.
        ChangeLineRole = Qt::UserRole,
        // The start of its content on one line.
        PreviewRole,
        // Whether its content is another text than the current one.
        ContentChangedRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // `now`: the moment the ages are told from.
    void setVersions(QList<SnippetVersion> versions, const Snippet &current, const QDateTime &now);
    const QList<SnippetVersion> &versions() const { return m_versions; }
    // The row of the version with `id`, or -1.
    int rowOf(const QUuid &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    // Display: how long ago the version was saved; for assistive technologies
    // "Version from <age>" and whether its content changed.
    QVariant data(const QModelIndex &index, int role) const override;

private:
    struct Row
    {
        QString age;
        QString changeLine;
        QString preview;
        bool contentChanged = false;
    };

    QList<SnippetVersion> m_versions;
    QList<Row> m_rows;
};
