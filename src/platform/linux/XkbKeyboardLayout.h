#pragma once

#include "platform/KeyboardLayout.h"

#include <QByteArray>

#include <memory>

// The keyboard layout as xkbcommon compiles it: either the X server's keymap,
// followed as the user changes or switches layouts, or a fixed keymap built
// from layout names.
//
// A keymap may hold several layouts (groups). The one asked is the active
// layout when it types Latin letters, else the first layout that does, so a
// user switched to a Cyrillic layout still sees shortcuts by the Latin
// letters they were recorded with. Keys a layout does not define take their
// characters from the keymap's other layouts, as the X server's wrapping does.
class XkbKeyboardLayout final : public KeyboardLayout
{
public:
    // A fixed keymap from names as setxkbmap takes them ("de", "us",
    // "ru,us"; variant "dvorak"), with the evdev rules and the pc105 model.
    // No value when xkbcommon cannot compile them.
    static std::unique_ptr<XkbKeyboardLayout> fromNames(const QByteArray &layout, const QByteArray &variant = {});

    // Follows the keymap and active layout of the X server at `displayName`
    // (empty: $DISPLAY). No value without a display or its XKB extension.
    static std::unique_ptr<XkbKeyboardLayout> fromServer(const QByteArray &displayName = {});

    ~XkbKeyboardLayout() override;

    std::optional<QString> character(quint16 virtualKeyCode) override;
    std::optional<quint16> virtualKeyCode(quint32 nativeKeyCode) override;

private:
    struct Private;
    explicit XkbKeyboardLayout(std::unique_ptr<Private> d);

    std::unique_ptr<Private> d;
};
