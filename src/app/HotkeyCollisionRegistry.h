#pragma once

#include "model/SnippetHotkey.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <mutex>
#include <optional>
#include <variant>

// A key combination as the shortcut owners compare it: a virtual key code
// and the four meaningful modifier bits (ModifierFlags::Meaningful).
struct HotkeySignature
{
    quint16 keyCode = 0;
    quint64 modifiers = 0;

    friend bool operator==(const HotkeySignature &, const HotkeySignature &) = default;
};

inline size_t qHash(const HotkeySignature &signature, size_t seed = 0)
{
    return qHashMulti(seed, signature.keyCode, signature.modifiers);
}

// Decides which of the global shortcut's users owns a key combination, so that
// one press never fires two things: the Quick Search shortcut while its
// monitor runs, else the snippet whose id sorts first. It also counts the
// shortcut recorders that are recording, during which both monitors give up
// their grabs, so that an existing shortcut can be recorded without firing.
class HotkeyCollisionRegistry final : public QObject
{
    Q_OBJECT

public:
    struct GlobalSearch
    {
        friend bool operator==(GlobalSearch, GlobalSearch) = default;
    };
    using Owner = std::variant<GlobalSearch, QUuid>;

    explicit HotkeyCollisionRegistry(QObject *parent = nullptr);

    // The application's instance, made on first use.
    static HotkeyCollisionRegistry &shared();

    // The Quick Search shortcut's signature (none when it cannot fire), and
    // whether its monitor is running.
    void setGlobalSignature(std::optional<HotkeySignature> signature);
    void setGlobalActive(bool active);

    // Replaces the snippet owners with those of `hotkeys` (snippet id →
    // hotkey); hotkeys without Control, Option or Command are left out.
    void updateSnippetOwners(const QHash<QUuid, SnippetHotkey> &hotkeys);

    // The order that picks one snippet among several with the same
    // combination: by the ids' upper-case text.
    static bool sortsBefore(const QUuid &left, const QUuid &right);

    // `modifiers` already reduced to ModifierFlags::Meaningful.
    std::optional<Owner> owner(quint16 keyCode, quint64 modifiers) const;

    int activeRecorders() const;
    void addRecorder();
    // Never below 0.
    void removeRecorder();

signals:
    // The recorder count left 0 (true) or returned to it (false).
    void recordingChanged(bool recording);

private:
    mutable std::mutex m_lock;
    std::optional<HotkeySignature> m_globalSignature;
    bool m_isGlobalActive = false;
    QHash<HotkeySignature, QList<QUuid>> m_snippetOwners;
    int m_activeRecorders = 0;
};
