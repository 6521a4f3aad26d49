#pragma once

#include "base/UnicodeText.h"
#include "transfer/ImportModel.h"

#include <QHash>

// Collects snippets into groups by name, in order of first appearance. Names
// compare canonically, so precomposed and decomposed spellings share a group.
class GroupBuckets
{
public:
    void add(const QString &name, ImportedSnippet snippet)
    {
        const QString key = UnicodeText::canonicalKey(name);
        auto found = m_indexByKey.constFind(key);
        if (found == m_indexByKey.constEnd()) {
            found = m_indexByKey.insert(key, m_groups.size());
            m_groups.append(ImportedGroup {QUuid::createUuid(), name, {}, std::nullopt});
        }
        m_groups[*found].snippets.append(std::move(snippet));
    }

    bool isEmpty() const { return m_groups.isEmpty(); }
    QList<ImportedGroup> takeGroups() { return std::exchange(m_groups, {}); }

    // Hands the groups to the result; a result without any snippet means the
    // file held nothing usable.
    void finish(ImportResult &result, const QString &source)
    {
        if (isEmpty() && result.ungroupedSnippets.isEmpty())
            throw ImportError::invalidFormat(source);
        result.groups = takeGroups();
    }

private:
    QList<ImportedGroup> m_groups;
    QHash<QString, qsizetype> m_indexByKey;
};
