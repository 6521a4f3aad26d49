#include "ui/panels/GlobalShortcutRecorderModel.h"

#include "model/HotkeyKeyNames.h"
#include "model/ModifierFlags.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"
#include "ui/library/GlobalShortcutGrab.h"
#include "ui/library/ShortcutRecording.h"

GlobalShortcutRecorderModel::GlobalShortcutRecorderModel(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
{
    m_collaborators.recording.setOnEnd([this] { setRecording(false); });
    connect(&m_collaborators.settings, &SettingsStore::settingsChanged, this, &GlobalShortcutRecorderModel::changed);
    connect(&m_collaborators.snippets, &SnippetStore::snippetsChanged, this, &GlobalShortcutRecorderModel::changed);
    if (m_collaborators.grab) {
        connect(
            m_collaborators.grab, &GlobalShortcutGrab::grabRefusalChanged, this, &GlobalShortcutRecorderModel::changed);
        connect(m_collaborators.grab, &GlobalShortcutGrab::combinationTakenElsewhere, this,
            &GlobalShortcutRecorderModel::refuseTakenCombination);
    }
}

GlobalShortcutRecorderModel::~GlobalShortcutRecorderModel()
{
    m_collaborators.recording.setOnEnd({});
    m_collaborators.recording.end();
}

KeyboardShortcut GlobalShortcutRecorderModel::stored() const
{
    return m_collaborators.settings.settings().globalSearchShortcut;
}

void GlobalShortcutRecorderModel::setRecording(bool recording)
{
    if (m_isRecording == recording)
        return;
    m_isRecording = recording;
    emit changed();
}

void GlobalShortcutRecorderModel::toggleRecording(QWidget *window)
{
    if (m_isRecording)
        stopRecording();
    else
        startRecording(window);
}

void GlobalShortcutRecorderModel::startRecording(QWidget *window)
{
    if (m_isRecording)
        return;
    m_rejection.reset();
    setRecording(true);
    m_collaborators.recording.start(window, [this](const KeyEvent &event) { return handleKeyDown(event); });
}

void GlobalShortcutRecorderModel::stopRecording()
{
    m_collaborators.recording.end();
    setRecording(false);
}

void GlobalShortcutRecorderModel::resetToDefault()
{
    m_rejection.reset();
    stopRecording();
    applyShortcut(KeyboardShortcut {});
    emit changed();
}

std::optional<KeyEvent> GlobalShortcutRecorderModel::handleKeyDown(const KeyEvent &event)
{
    // Modifiers pressed on their own are still part of the combination to come.
    if (!event.isKeyDown() || event.isModifierKey)
        return std::nullopt;
    const quint64 modifiers = quint64(event.modifiers.toInt());
    const bool cancels = event.keyCode == VirtualKeyCode::escape && !(modifiers & ModifierFlags::Meaningful);
    if (!cancels) {
        const std::optional<KeyboardShortcut> shortcut = KeyboardShortcut::fromKeyEvent(event.keyCode, modifiers);
        if (!shortcut)
            m_rejection = tr("Verbatix can't use that key. Try a letter, number or function key.");
        else
            m_rejection = shortcut->validationMessage(m_collaborators.characterForKeyCode);
        if (shortcut && !m_rejection)
            applyShortcut(*shortcut);
    }
    // Tells of the refusal too: the recording was on until now.
    stopRecording();
    return std::nullopt;
}

void GlobalShortcutRecorderModel::refuseTakenCombination(const QString &refusal)
{
    if (!m_isRecording)
        return;
    // The press went to the program that holds it: refused like any other,
    // and the stored shortcut stays in force.
    m_rejection = refusal;
    stopRecording();
}

void GlobalShortcutRecorderModel::applyShortcut(const KeyboardShortcut &shortcut)
{
    AppSettings changed = m_collaborators.settings.settings();
    changed.globalSearchShortcut = shortcut;
    changed.ensureReachable();
    m_collaborators.settings.setSettings(changed);
}

QString GlobalShortcutRecorderModel::buttonText() const
{
    return m_isRecording ? tr("Type shortcut\u2026") : stored().displayString(m_collaborators.characterForKeyCode);
}

QString GlobalShortcutRecorderModel::accessibleValue() const
{
    return m_isRecording ? tr("Recording, press a key combination")
                         : stored().accessibilityDescription(m_collaborators.characterForKeyCode);
}

QString GlobalShortcutRecorderModel::accessibleHint() const
{
    return m_isRecording ? tr("Press Escape to cancel") : tr("Click, then press a new key combination");
}

QString GlobalShortcutRecorderModel::toolTip() const
{
    return m_isRecording ? tr("Press the new shortcut, or Escape to cancel") : tr("Click to change");
}

bool GlobalShortcutRecorderModel::isResetShown() const
{
    return stored() != KeyboardShortcut {};
}

QString GlobalShortcutRecorderModel::resetToolTip() const
{
    return tr("Go back to %1").arg(KeyboardShortcut {}.displayString(m_collaborators.characterForKeyCode));
}

std::optional<Snippet> GlobalShortcutRecorderModel::collidingSnippet() const
{
    const KeyboardShortcut shortcut = stored();
    const std::optional<quint16> keyCode = HotkeyKeyNames::keyCode(shortcut.key);
    if (!keyCode)
        return std::nullopt;
    return m_collaborators.snippets.snippet(
        SnippetHotkey {*keyCode, shortcut.modifiers & ModifierFlags::Meaningful}, std::nullopt);
}

std::optional<QString> GlobalShortcutRecorderModel::warning() const
{
    if (m_rejection)
        return m_rejection;
    if (m_collaborators.grab) {
        if (std::optional<QString> refusal = m_collaborators.grab->grabRefusal())
            return refusal;
    }
    if (const std::optional<Snippet> snippet = collidingSnippet())
        return tr("The snippet '%1' uses this shortcut too. Quick Search takes priority.").arg(snippet->label);
    return std::nullopt;
}
