#include "platform/linux/XkbKeyDecoder.h"

#include "base/KeyPath.h"
#include "platform/linux/XkbKeyNames.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <QtGlobal>

#include <cstdlib>

namespace {

// The highest virtual key code a key can have.
constexpr quint16 lastVirtualKeyCode = 127;

struct ContextDeleter
{
    void operator()(xkb_context *context) const { xkb_context_unref(context); }
};
using Context = std::unique_ptr<xkb_context, ContextDeleter>;

// The locale whose compose sequences apply, looked up the way the C library
// does for LC_CTYPE.
const char *composeLocale()
{
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return "C";
}

xkb_compose_state *newComposeState()
{
    const Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context)
        return nullptr;
    xkb_compose_table *table
        = xkb_compose_table_new_from_locale(context.get(), composeLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (!table)
        return nullptr;
    xkb_compose_state *state = xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS);
    xkb_compose_table_unref(table);
    return state;
}

constexpr int textBufferSize = 64;

// xkbcommon reports the length the whole text needs and cuts what does not
// fit; one key never types that much.
QString utf8Text(const char *buffer, int length)
{
    return length > 0 ? QString::fromUtf8(buffer, qMin(length, textBufferSize - 1)) : QString();
}

// The text xkbcommon gives a key of this one symbol while neither Caps Lock
// nor Control applies: none for a symbol without a character, a surrogate or
// what lies beyond Unicode.
QString textOfSymbol(xkb_keysym_t keysym)
{
    const char32_t codePoint = xkb_keysym_to_utf32(keysym);
    if (codePoint == 0 || QChar::isSurrogate(codePoint) || codePoint > QChar::LastValidCodePoint)
        return {};
    // Nearly every key types one UTF-16 unit: made directly, not through the
    // UTF-32 converter, which cost the key path more than the rest of decoding.
    if (!QChar::requiresSurrogates(codePoint))
        return QString(QChar(char16_t(codePoint)));
    return QString::fromUcs4(&codePoint, 1);
}

// The keysyms X11 counts as modifier keys (Xutil's IsModifierKey).
bool isModifierKeysym(xkb_keysym_t keysym)
{
    return (keysym >= XKB_KEY_Shift_L && keysym <= XKB_KEY_Hyper_R)
        || (keysym >= XKB_KEY_ISO_Lock && keysym <= XKB_KEY_ISO_Level5_Lock) || keysym == XKB_KEY_Mode_switch
        || keysym == XKB_KEY_Num_Lock;
}

// The core modifier bits, lowest first, by the names xkbcommon gives them.
constexpr std::array<const char *, 8> coreModifierNames
    = {XKB_MOD_NAME_SHIFT, XKB_MOD_NAME_CAPS, XKB_MOD_NAME_CTRL, "Mod1", "Mod2", "Mod3", "Mod4", "Mod5"};

// The core modifier bits that change the text of a key beyond its level.
constexpr quint16 lockBit = 1U << 1;
constexpr quint16 controlBit = 1U << 2;

// The core state field holds the group in bits 13 and 14.
xkb_layout_index_t groupOf(quint16 coreState)
{
    return (coreState >> 13) & 0x3;
}

// Alt and Super are the real modifiers Mod1 and Mod4 that the evdev rules
// give them.
KeyModifiers modifiersOf(quint16 coreState)
{
    struct Modifier
    {
        quint16 bit;
        KeyModifier modifier;
    };
    static constexpr Modifier modifiers[] = {
        {1U << 1, KeyModifier::CapsLock},
        {1U << 0, KeyModifier::Shift},
        {1U << 2, KeyModifier::Control},
        {1U << 3, KeyModifier::Option},
        {1U << 6, KeyModifier::Command},
    };
    KeyModifiers active;
    for (const Modifier &modifier : modifiers) {
        if (coreState & modifier.bit)
            active |= modifier.modifier;
    }
    return active;
}

} // namespace

void XkbKeyDecoder::Deleters::operator()(xkb_keymap *keymap) const
{
    xkb_keymap_unref(keymap);
}

void XkbKeyDecoder::Deleters::operator()(xkb_state *state) const
{
    xkb_state_unref(state);
}

void XkbKeyDecoder::Deleters::operator()(xkb_compose_state *state) const
{
    xkb_compose_state_unref(state);
}

std::unique_ptr<XkbKeyDecoder> XkbKeyDecoder::fromNames(const QByteArray &layout, const QByteArray &variant)
{
    const Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context)
        return nullptr;
    const xkb_rule_names names {"evdev", "pc105", layout.constData(), variant.constData(), nullptr};
    xkb_keymap *keymap = xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return nullptr;
    return std::make_unique<XkbKeyDecoder>(keymap, xkb_state_new(keymap));
}

XkbKeyDecoder::XkbKeyDecoder(xkb_keymap *keymap, xkb_state *state)
    : m_compose(newComposeState())
{
    replaceKeymap(keymap, state);
}

XkbKeyDecoder::~XkbKeyDecoder() = default;

void XkbKeyDecoder::replaceKeymap(xkb_keymap *keymap, xkb_state *state)
{
    m_keymap.reset(keymap);
    m_state.reset(state);
    m_appliedCoreState.reset();
    ++m_readsCurrent;
    indexKeyCodes();
    for (size_t bit = 0; bit < coreModifierNames.size(); ++bit)
        m_coreModifierIndexes[bit] = xkb_keymap_mod_get_index(keymap, coreModifierNames[bit]);
}

// Keys are matched to virtual key codes by their XKB names, which hold
// whatever key-code set the server uses.
void XkbKeyDecoder::indexKeyCodes()
{
    m_virtualKeyCodes.fill(VirtualKeyCode::none);
    for (quint16 virtualKeyCode = 0; virtualKeyCode <= lastVirtualKeyCode; ++virtualKeyCode) {
        const char *name = XkbKeyNames::forVirtualKeyCode(virtualKeyCode);
        if (!name)
            continue;
        const xkb_keycode_t keyCode = xkb_keymap_key_by_name(m_keymap.get(), name);
        if (keyCode != XKB_KEYCODE_INVALID && keyCode < m_virtualKeyCodes.size())
            m_virtualKeyCodes[keyCode] = virtualKeyCode;
    }
}

VERBATIX_KEY_PATH KeyEvent XkbKeyDecoder::decodePress(quint32 keyCode, quint16 coreState)
{
    applyCoreState(coreState);
    KeyEvent event;
    event.nativeKeyCode = keyCode;
    event.keyCode = keyCode < m_virtualKeyCodes.size() ? m_virtualKeyCodes[keyCode] : VirtualKeyCode::none;
    event.modifiers = modifiersOf(coreState);
    ReadKey &key = read(keyCode, coreState);
    event.isModifierKey = isModifierKeysym(key.keysym);
    readCharacters(keyCode, key, event);
    return event;
}

// xkbcommon's own readings look Caps Lock and Control up by name on every
// call, to apply them; without either held, a key with one symbol reads as
// that symbol, taken once.
VERBATIX_KEY_PATH XkbKeyDecoder::ReadKey &XkbKeyDecoder::read(quint32 keyCode, quint16 coreState)
{
    ReadKey &key = keyCode < m_readKeys.size() ? m_readKeys[keyCode] : m_unlistedKey;
    if (key.reading == m_readsCurrent && &key != &m_unlistedKey)
        return key;
    const xkb_keysym_t *symbols = nullptr;
    const int symbolCount = xkb_state_key_get_syms(m_state.get(), keyCode, &symbols);
    key.reading = m_readsCurrent;
    key.readsAsItsSymbol = symbolCount == 1 && !(coreState & (lockBit | controlBit));
    key.keysym = key.readsAsItsSymbol ? symbols[0] : xkb_state_key_get_one_sym(m_state.get(), keyCode);
    key.symbolText = key.readsAsItsSymbol ? textOfSymbol(key.keysym) : QString();
    key.startsNoSequence = false;
    return key;
}

// Every modifier counts as held: only the effective set decides the level.
VERBATIX_KEY_PATH void XkbKeyDecoder::applyCoreState(quint16 coreState)
{
    if (m_appliedCoreState == coreState)
        return;
    m_appliedCoreState = coreState;
    ++m_readsCurrent;
    xkb_mod_mask_t modifiers = 0;
    for (size_t bit = 0; bit < m_coreModifierIndexes.size(); ++bit) {
        if ((coreState & (1U << bit)) && m_coreModifierIndexes[bit] != XKB_MOD_INVALID)
            modifiers |= 1U << m_coreModifierIndexes[bit];
    }
    xkb_state_update_mask(m_state.get(), modifiers, 0, 0, 0, 0, groupOf(coreState));
}

VERBATIX_KEY_PATH void XkbKeyDecoder::readCharacters(quint32 keyCode, ReadKey &key, KeyEvent &event)
{
    char buffer[textBufferSize];
    // A symbol that started no sequence before starts none now: the compose
    // state would stay as it is.
    if (m_compose && !(m_isComposeIdle && key.startsNoSequence)) {
        const bool wasIdle = m_isComposeIdle;
        xkb_compose_state_feed(m_compose.get(), key.keysym);
        const xkb_compose_status status = xkb_compose_state_get_status(m_compose.get());
        m_isComposeIdle = status != XKB_COMPOSE_COMPOSING;
        switch (status) {
        case XKB_COMPOSE_COMPOSING:
            event.isComposing = true;
            return;
        case XKB_COMPOSE_COMPOSED: {
            const int length = xkb_compose_state_get_utf8(m_compose.get(), buffer, sizeof buffer);
            xkb_compose_state_reset(m_compose.get());
            event.characters = utf8Text(buffer, length);
            return;
        }
        case XKB_COMPOSE_CANCELLED:
            xkb_compose_state_reset(m_compose.get());
            return;
        case XKB_COMPOSE_NOTHING:
            key.startsNoSequence = wasIdle;
            break;
        }
    }
    event.characters = key.readsAsItsSymbol
        ? key.symbolText
        : utf8Text(buffer, xkb_state_key_get_utf8(m_state.get(), keyCode, buffer, sizeof buffer));
}
