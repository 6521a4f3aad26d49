#include "platform/linux/XkbKeyboardLayout.h"

#include "platform/linux/XkbKeyNames.h"

#include <xcb/xcb.h>
// xcb's XKB header names a structure field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdlib>

namespace {

template <auto release> struct Releaser
{
    template <typename T> void operator()(T *handle) const { release(handle); }
};

using Context = std::unique_ptr<xkb_context, Releaser<xkb_context_unref>>;
using Keymap = std::unique_ptr<xkb_keymap, Releaser<xkb_keymap_unref>>;
using State = std::unique_ptr<xkb_state, Releaser<xkb_state_unref>>;
using Connection = std::unique_ptr<xcb_connection_t, Releaser<xcb_disconnect>>;
using Event = std::unique_ptr<xcb_generic_event_t, Releaser<std::free>>;

Context newContext()
{
    // Layout names come from the caller or the X server, never from the
    // XKB_DEFAULT_* variables of our environment.
    return Context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
}

// What a dead key types on its own: its spacing accent.
char32_t deadKeyCharacter(xkb_keysym_t keysym)
{
    switch (keysym) {
    case XKB_KEY_dead_grave:
        return U'`';
    case XKB_KEY_dead_acute:
        return U'\u00B4';
    case XKB_KEY_dead_circumflex:
        return U'^';
    case XKB_KEY_dead_tilde:
        return U'~';
    case XKB_KEY_dead_macron:
        return U'\u00AF';
    case XKB_KEY_dead_breve:
        return U'\u02D8';
    case XKB_KEY_dead_abovedot:
        return U'\u02D9';
    case XKB_KEY_dead_diaeresis:
        return U'\u00A8';
    case XKB_KEY_dead_abovering:
        return U'\u02DA';
    case XKB_KEY_dead_doubleacute:
        return U'\u02DD';
    case XKB_KEY_dead_caron:
        return U'\u02C7';
    case XKB_KEY_dead_cedilla:
        return U'\u00B8';
    case XKB_KEY_dead_ogonek:
        return U'\u02DB';
    default:
        return 0;
    }
}

// The text a key types in `layout` with no modifier held; empty when none.
QString unmodifiedText(xkb_keymap *keymap, xkb_keycode_t key, xkb_layout_index_t layout)
{
    const xkb_layout_index_t layoutsOfKey = xkb_keymap_num_layouts_for_key(keymap, key);
    if (layoutsOfKey == 0)
        return {};
    const xkb_keysym_t *keysyms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, key, layout % layoutsOfKey, 0, &keysyms);
    QString text;
    for (int i = 0; i < count; ++i) {
        char32_t character = xkb_keysym_to_utf32(keysyms[i]);
        if (character == 0)
            character = deadKeyCharacter(keysyms[i]);
        if (character != 0)
            text += QString::fromUcs4(&character, 1);
    }
    return text;
}

// Whether the layout types Latin letters: most of the US letter keys give
// ASCII letters (true of QWERTZ, AZERTY, Dvorak and Turkish; false of
// Cyrillic, Greek or Arabic layouts).
bool typesLatinLetters(xkb_keymap *keymap, xkb_layout_index_t layout)
{
    int latinLetters = 0;
    for (quint16 virtualKeyCode = 0; virtualKeyCode <= 50; ++virtualKeyCode) {
        const std::optional<char32_t> usCharacter = KeyboardLayout::usAnsiCharacter(virtualKeyCode);
        if (!usCharacter || *usCharacter < U'a' || *usCharacter > U'z')
            continue;
        const xkb_keycode_t key = xkb_keymap_key_by_name(keymap, XkbKeyNames::forVirtualKeyCode(virtualKeyCode));
        const QString text = key == XKB_KEYCODE_INVALID ? QString() : unmodifiedText(keymap, key, layout);
        if (text.size() == 1 && text[0] >= u'a' && text[0] <= u'z')
            ++latinLetters;
    }
    return latinLetters > 13;
}

std::optional<xkb_layout_index_t> asciiCapableLayout(xkb_keymap *keymap, xkb_layout_index_t active)
{
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap);
    if (active < layouts && typesLatinLetters(keymap, active))
        return active;
    for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
        if (layout != active && typesLatinLetters(keymap, layout))
            return layout;
    }
    return std::nullopt;
}

} // namespace

struct XkbKeyboardLayout::Private
{
    Context context;
    Keymap keymap;

    // Only while following an X server.
    Connection connection;
    int32_t deviceId = -1;
    uint8_t xkbEventBase = 0;

    // The active layout of the server, after taking up a keymap the server
    // announced since the last call. The state request is a round trip, so
    // every announcement sent before it has arrived when the events are read.
    xkb_layout_index_t followServer()
    {
        State state = serverState();
        bool keymapChanged = false;
        while (Event event {xcb_poll_for_event(connection.get())}) {
            if ((event->response_type & 0x7F) == xkbEventBase)
                keymapChanged = true;
        }
        if (keymapChanged) {
            if (Keymap fresh {xkb_x11_keymap_new_from_device(
                    context.get(), connection.get(), deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS)}) {
                keymap = std::move(fresh);
                state = serverState();
            }
        }
        return state ? xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE) : 0;
    }

    State serverState() const { return State(xkb_x11_state_new_from_device(keymap.get(), connection.get(), deviceId)); }
};

XkbKeyboardLayout::XkbKeyboardLayout(std::unique_ptr<Private> d)
    : d(std::move(d))
{ }

XkbKeyboardLayout::~XkbKeyboardLayout() = default;

std::unique_ptr<XkbKeyboardLayout> XkbKeyboardLayout::fromNames(const QByteArray &layout, const QByteArray &variant)
{
    auto d = std::make_unique<Private>();
    d->context = newContext();
    if (!d->context)
        return nullptr;
    const xkb_rule_names names {"evdev", "pc105", layout.constData(), variant.constData(), ""};
    d->keymap.reset(xkb_keymap_new_from_names(d->context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!d->keymap)
        return nullptr;
    return std::unique_ptr<XkbKeyboardLayout>(new XkbKeyboardLayout(std::move(d)));
}

std::unique_ptr<XkbKeyboardLayout> XkbKeyboardLayout::fromServer(const QByteArray &displayName)
{
    auto d = std::make_unique<Private>();
    d->connection.reset(xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr));
    if (xcb_connection_has_error(d->connection.get()))
        return nullptr;
    if (!xkb_x11_setup_xkb_extension(d->connection.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &d->xkbEventBase, nullptr))
        return nullptr;
    d->deviceId = xkb_x11_get_core_keyboard_device_id(d->connection.get());
    if (d->deviceId == -1)
        return nullptr;

    // Announced before the keymap is read, so that no change slips between.
    constexpr uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
    constexpr uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP
        | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS
        | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events_details_t details {};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    const xcb_void_cookie_t cookie = xcb_xkb_select_events_aux_checked(
        d->connection.get(), uint16_t(d->deviceId), events, 0, 0, mapParts, mapParts, &details);
    if (Event error {reinterpret_cast<xcb_generic_event_t *>(xcb_request_check(d->connection.get(), cookie))})
        return nullptr;

    d->context = newContext();
    if (!d->context)
        return nullptr;
    d->keymap.reset(xkb_x11_keymap_new_from_device(
        d->context.get(), d->connection.get(), d->deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!d->keymap)
        return nullptr;
    return std::unique_ptr<XkbKeyboardLayout>(new XkbKeyboardLayout(std::move(d)));
}

std::optional<QString> XkbKeyboardLayout::character(quint16 virtualKeyCode)
{
    const char *keyName = XkbKeyNames::forVirtualKeyCode(virtualKeyCode);
    if (!keyName)
        return std::nullopt;
    const xkb_layout_index_t activeLayout = d->connection ? d->followServer() : 0;
    xkb_keymap *keymap = d->keymap.get();
    const xkb_keycode_t key = xkb_keymap_key_by_name(keymap, keyName);
    if (key == XKB_KEYCODE_INVALID)
        return std::nullopt;
    const std::optional<xkb_layout_index_t> layout = asciiCapableLayout(keymap, activeLayout);
    if (!layout)
        return std::nullopt;
    QString text = unmodifiedText(keymap, key, *layout);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<quint16> XkbKeyboardLayout::virtualKeyCode(quint32 nativeKeyCode)
{
    if (d->connection)
        d->followServer();
    const char *keyName = xkb_keymap_key_get_name(d->keymap.get(), nativeKeyCode);
    if (!keyName)
        return std::nullopt;
    return XkbKeyNames::virtualKeyCodeFor(keyName);
}
