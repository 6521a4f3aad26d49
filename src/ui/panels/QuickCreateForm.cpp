#include "ui/panels/QuickCreateForm.h"

#include "base/UnicodeText.h"
#include "storage/SnippetStore.h"

#include <algorithm>

QuickCreateForm::QuickCreateForm(SnippetStore &store, const std::optional<QuickCreatePrefill> &prefill, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    const QuickCreatePrefill values = prefill.value_or(QuickCreatePrefill {});
    m_abbreviation = values.abbreviation;
    m_label = values.label;
    m_content = values.content;
    m_selectedGroupId = values.groupId;
    m_contentType = QuickCreatePrefill::supports(values.contentType) ? values.contentType : ContentType::PlainText;
    m_requiresExplicitSave = values.isExternal;
    m_canSave = canSave();
}

void QuickCreateForm::setAbbreviation(const QString &abbreviation)
{
    m_abbreviation = abbreviation;
    updateCanSave();
}

void QuickCreateForm::setLabel(const QString &label)
{
    m_label = label;
}

void QuickCreateForm::setContent(const QString &content)
{
    m_content = content;
    updateCanSave();
}

void QuickCreateForm::setSelectedGroupId(const std::optional<QUuid> &groupId)
{
    m_selectedGroupId = groupId;
}

bool QuickCreateForm::canSave() const
{
    return Snippet::isValidAbbreviation(m_abbreviation) && !m_content.isEmpty();
}

void QuickCreateForm::updateCanSave()
{
    const bool can = canSave();
    if (can == m_canSave)
        return;
    m_canSave = can;
    emit canSaveChanged(can);
}

std::optional<Snippet> QuickCreateForm::save()
{
    if (!canSave())
        return std::nullopt;
    const QDateTime now = QDateTime::currentDateTime();
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    // Without the spaces typed around it, which could never be typed
    // before a delimiter; as the editor stores it.
    snippet.abbreviation = UnicodeText::trimmedWhitespace(m_abbreviation);
    snippet.label = m_label.isEmpty() ? snippet.abbreviation : m_label;
    snippet.content = m_content;
    snippet.contentType = m_contentType;
    // A group that has gone would hide the snippet from every list by group.
    const QList<SnippetGroup> &groups = m_store.groups();
    if (m_selectedGroupId && std::any_of(groups.cbegin(), groups.cend(), [this](const SnippetGroup &group) {
            return group.id == *m_selectedGroupId;
        }))
        snippet.groupId = m_selectedGroupId;
    snippet.isEnabled = true;
    snippet.caseSensitivity = CaseSensitivity::Auto;
    snippet.triggerMode = std::nullopt;
    snippet.createdAt = now;
    snippet.modifiedAt = now;
    m_store.addSnippet(snippet);
    return snippet;
}
