#include "app/HotkeyCollisionRegistry.h"

#include "model/ModifierFlags.h"

#include <algorithm>

HotkeyCollisionRegistry::HotkeyCollisionRegistry(QObject *parent)
    : QObject(parent)
{ }

HotkeyCollisionRegistry &HotkeyCollisionRegistry::shared()
{
    static HotkeyCollisionRegistry registry;
    return registry;
}

void HotkeyCollisionRegistry::setGlobalSignature(std::optional<HotkeySignature> signature)
{
    const std::lock_guard lock(m_lock);
    m_globalSignature = signature;
}

void HotkeyCollisionRegistry::setGlobalActive(bool active)
{
    const std::lock_guard lock(m_lock);
    m_isGlobalActive = active;
}

void HotkeyCollisionRegistry::updateSnippetOwners(const QHash<QUuid, SnippetHotkey> &hotkeys)
{
    QHash<HotkeySignature, QList<QUuid>> owners;
    for (auto entry = hotkeys.cbegin(); entry != hotkeys.cend(); ++entry) {
        if ((entry->modifiers & ModifierFlags::CommandControlOption) == 0)
            continue;
        owners[{entry->keyCode, entry->modifiers & ModifierFlags::Meaningful}].append(entry.key());
    }
    // So that the winner does not depend on the order the snippets came in.
    for (QList<QUuid> &ids : owners)
        std::sort(ids.begin(), ids.end(), &HotkeyCollisionRegistry::sortsBefore);
    const std::lock_guard lock(m_lock);
    m_snippetOwners = std::move(owners);
}

bool HotkeyCollisionRegistry::sortsBefore(const QUuid &left, const QUuid &right)
{
    return left.toString(QUuid::WithoutBraces).toUpper() < right.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<HotkeyCollisionRegistry::Owner> HotkeyCollisionRegistry::owner(quint16 keyCode, quint64 modifiers) const
{
    const std::lock_guard lock(m_lock);
    const HotkeySignature signature {keyCode, modifiers};
    if (m_isGlobalActive && m_globalSignature == signature)
        return GlobalSearch {};
    const auto owners = m_snippetOwners.constFind(signature);
    if (owners != m_snippetOwners.cend() && !owners->isEmpty())
        return owners->first();
    return std::nullopt;
}

int HotkeyCollisionRegistry::activeRecorders() const
{
    const std::lock_guard lock(m_lock);
    return m_activeRecorders;
}

void HotkeyCollisionRegistry::addRecorder()
{
    int count = 0;
    {
        const std::lock_guard lock(m_lock);
        count = ++m_activeRecorders;
    }
    if (count == 1)
        emit recordingChanged(true);
}

void HotkeyCollisionRegistry::removeRecorder()
{
    bool ended = false;
    {
        const std::lock_guard lock(m_lock);
        if (m_activeRecorders > 0)
            ended = --m_activeRecorders == 0;
    }
    if (ended)
        emit recordingChanged(false);
}
