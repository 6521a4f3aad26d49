#pragma once

#include "model/Snippet.h"
#include "ui/panels/QuickCreatePrefill.h"

#include <QObject>

#include <optional>

class SnippetStore;

// The state of one Quick Create form, without widgets: the four values the
// user types or picks, starting from a prefill, and the save step. A new
// form is a new object, so nothing of an earlier form carries over. The
// form checks only that the abbreviation is valid and that there is content
// (spaces count); it offers no content type of its own and never compares
// the abbreviation with others.
class QuickCreateForm final : public QObject
{
    Q_OBJECT

public:
    QuickCreateForm(SnippetStore &store, const std::optional<QuickCreatePrefill> &prefill, QObject *parent = nullptr);

    const QString &abbreviation() const { return m_abbreviation; }
    const QString &label() const { return m_label; }
    const QString &content() const { return m_content; }
    const std::optional<QUuid> &selectedGroupId() const { return m_selectedGroupId; }
    ContentType contentType() const { return m_contentType; }
    // A link asked for this form: only an explicit click saves it.
    bool requiresExplicitSave() const { return m_requiresExplicitSave; }

    void setAbbreviation(const QString &abbreviation);
    void setLabel(const QString &label);
    void setContent(const QString &content);
    void setSelectedGroupId(const std::optional<QUuid> &groupId);

    bool canSave() const;
    // Adds the new snippet to the library and returns it; none (and
    // nothing added) while the form cannot be saved. A group deleted while
    // the form was open saves the snippet ungrouped.
    std::optional<Snippet> save();

signals:
    void canSaveChanged(bool canSave);

private:
    void updateCanSave();

    SnippetStore &m_store;
    QString m_abbreviation;
    QString m_label;
    QString m_content;
    std::optional<QUuid> m_selectedGroupId;
    ContentType m_contentType;
    bool m_requiresExplicitSave;
    bool m_canSave = false;
};
