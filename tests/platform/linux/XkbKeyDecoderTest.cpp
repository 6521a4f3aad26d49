#include "platform/linux/XkbKeyDecoder.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <vector>

namespace {

// X key codes of the evdev key-code set, by the key's place on the keyboard.
namespace XKey {
constexpr quint32 grave = 49; // left of 1: the circumflex dead key on "de"
constexpr quint32 q = 24;
constexpr quint32 e = 26;
constexpr quint32 y = 29; // "z" on "de"
constexpr quint32 a = 38;
constexpr quint32 c = 54;
constexpr quint32 returnKey = 36;
constexpr quint32 leftShift = 50;
constexpr quint32 leftControl = 37;
constexpr quint32 leftAlt = 64;
constexpr quint32 rightAlt = 108; // AltGr on "de"
constexpr quint32 leftSuper = 133;
constexpr quint32 capsLock = 66;
} // namespace XKey

// The core state bits a press carries: the modifiers in effect before it and
// the group in bits 13 and 14.
namespace CoreState {
constexpr quint16 shift = 0x01;
constexpr quint16 lock = 0x02;
constexpr quint16 control = 0x04;
constexpr quint16 mod1 = 0x08; // Alt
constexpr quint16 mod4 = 0x40; // Super
constexpr quint16 mod5 = 0x80; // AltGr
constexpr quint16 secondGroup = 1 << 13;
} // namespace CoreState

struct Press
{
    quint32 key;
    quint16 state = 0;
};

struct DecodeCase
{
    const char *name;
    const char *layout;
    std::vector<Press> presses;
    // The characters of all presses, in order.
    QString typed;
    // The virtual key code and modifiers of the last press that typed.
    quint16 lastKeyCode;
    KeyModifiers lastModifiers;
};

const DecodeCase decodeCases[] = {
    {"plain letter", "us", {{XKey::a}}, QStringLiteral("a"), 0, {}},
    {"shifted letter", "us", {{XKey::a, CoreState::shift}}, QStringLiteral("A"), 0, KeyModifier::Shift},
    {"shift released again", "us", {{XKey::a, CoreState::shift}, {XKey::a}}, QStringLiteral("Aa"), 0, {}},
    {"caps lock", "us", {{XKey::a, CoreState::lock}}, QStringLiteral("A"), 0, KeyModifier::CapsLock},
    {"german z where US has y", "de", {{XKey::y}}, QStringLiteral("z"), 16, {}},
    {"second group", "us,de", {{XKey::y, CoreState::secondGroup}}, QStringLiteral("z"), 16, {}},
    {"AltGr types without a modifier", "de", {{XKey::q, CoreState::mod5}}, QStringLiteral("@"), 12, {}},
    {"Alt is Option", "us", {{XKey::e, CoreState::mod1}}, QStringLiteral("e"), 14, KeyModifier::Option},
    {"control", "us", {{XKey::c, CoreState::control}}, QStringLiteral("\x03"), 8, KeyModifier::Control},
    {"super is Command", "us", {{XKey::c, CoreState::mod4}}, QStringLiteral("c"), 8, KeyModifier::Command},
    {"dead key then letter", "de", {{XKey::grave}, {XKey::a}}, QStringLiteral("\u00e2"), 0, {}},
    {"dead key twice", "de", {{XKey::grave}, {XKey::grave}}, QStringLiteral("^"), 50, {}},
    {"return", "us", {{XKey::returnKey}}, QStringLiteral("\r"), 36, {}},
    // The same key again, read under what changed since it was last read.
    {"letter, shifted, plain again", "us", {{XKey::a}, {XKey::a, CoreState::shift}, {XKey::a}}, QStringLiteral("aAa"),
        0, {}},
    {"group, second group, first again", "us,de", {{XKey::y}, {XKey::y, CoreState::secondGroup}, {XKey::y}},
        QStringLiteral("yzy"), 16, {}},
    {"caps lock after the plain letter", "us", {{XKey::a}, {XKey::a, CoreState::lock}}, QStringLiteral("aA"), 0,
        KeyModifier::CapsLock},
    {"letter that started nothing after a dead key", "de", {{XKey::a}, {XKey::grave}, {XKey::a}, {XKey::a}},
        QStringLiteral("a\u00e2a"), 0, {}},
};

class XkbKeyDecoderTest : public ::testing::TestWithParam<DecodeCase>
{ };

TEST_P(XkbKeyDecoderTest, DecodesUnderTheLayout)
{
    const DecodeCase &c = GetParam();
    const std::unique_ptr<XkbKeyDecoder> decoder = XkbKeyDecoder::fromNames(c.layout);
    ASSERT_TRUE(decoder) << "xkbcommon cannot compile the layout";

    QString typed;
    KeyEvent last;
    for (const Press &press : c.presses) {
        const KeyEvent event = decoder->decodePress(press.key, press.state);
        EXPECT_EQ(event.nativeKeyCode, press.key);
        EXPECT_TRUE(event.isKeyDown());
        typed += event.characters;
        if (!event.characters.isEmpty())
            last = event;
    }
    EXPECT_EQ(typed, c.typed);
    EXPECT_EQ(last.keyCode, c.lastKeyCode);
    EXPECT_EQ(last.modifiers, c.lastModifiers);
}

INSTANTIATE_TEST_SUITE_P(Layouts, XkbKeyDecoderTest, ::testing::ValuesIn(decodeCases), [](const auto &info) {
    std::string name = info.param.name;
    for (char &character : name) {
        if (!std::isalnum(static_cast<unsigned char>(character)))
            character = '_';
    }
    return name;
});

TEST(XkbKeyDecoderModifierTest, AModifierKeyAloneTypesNothing)
{
    const std::unique_ptr<XkbKeyDecoder> decoder = XkbKeyDecoder::fromNames("us");
    ASSERT_TRUE(decoder);
    const KeyEvent shift = decoder->decodePress(XKey::leftShift, 0);
    EXPECT_TRUE(shift.characters.isEmpty());
    EXPECT_EQ(shift.keyCode, 56);
    EXPECT_EQ(shift.modifiers, KeyModifiers()) << "the key's own modifier does not count";
}

// The server's keymap changed between two keys typed with Shift held: the
// second is read under the new keymap with Shift still applied.
TEST(XkbKeyDecoderKeymapTest, AKeymapChangeKeepsTheModifiersOfTheNextKey)
{
    const std::unique_ptr<XkbKeyDecoder> decoder = XkbKeyDecoder::fromNames("us");
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->decodePress(XKey::y, CoreState::shift).characters, QStringLiteral("Y"));

    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    ASSERT_TRUE(context);
    const xkb_rule_names german {"evdev", "pc105", "de", nullptr, nullptr};
    xkb_keymap *keymap = xkb_keymap_new_from_names(context, &german, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    ASSERT_TRUE(keymap);
    decoder->replaceKeymap(keymap, xkb_state_new(keymap));

    EXPECT_EQ(decoder->decodePress(XKey::y, CoreState::shift).characters, QStringLiteral("Z"));
}

// Without Caps Lock or Control held the decoder takes a key's text from its
// one symbol itself: on every key, level and group of a few layouts, with and
// without them, the text is the one xkbcommon's own reading gives.
TEST(XkbKeyDecoderTextTest, ReadsEveryKeyAsXkbcommonDoes)
{
    constexpr quint16 states[]
        = {0, CoreState::shift, CoreState::mod1, CoreState::mod5, CoreState::shift | CoreState::mod5,
            CoreState::secondGroup, CoreState::secondGroup | CoreState::shift, CoreState::lock,
            CoreState::lock | CoreState::shift, CoreState::control, CoreState::secondGroup | CoreState::control};
    for (const char *layout : {"us,de", "fr,ru", "gr,il"}) {
        const std::unique_ptr<XkbKeyDecoder> decoder = XkbKeyDecoder::fromNames(layout);
        ASSERT_TRUE(decoder) << layout;
        xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const xkb_rule_names names {"evdev", "pc105", layout, nullptr, nullptr};
        xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        xkb_context_unref(context);
        ASSERT_TRUE(keymap) << layout;
        xkb_state *reference = xkb_state_new(keymap);
        for (const quint16 state : states) {
            // xkbcommon numbers the real modifiers as the core bits.
            xkb_state_update_mask(reference, state & 0xFF, 0, 0, 0, 0, (state >> 13) & 0x3);
            for (quint32 key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
                const KeyEvent event = decoder->decodePress(key, state);
                if (event.isComposing) {
                    // A compose step's text comes later: the key again ends
                    // the sequence, one way or the other.
                    for (int again = 0; again < 4 && decoder->decodePress(key, state).isComposing; ++again) { }
                    continue;
                }
                char text[64];
                const int length = xkb_state_key_get_utf8(reference, key, text, sizeof text);
                EXPECT_EQ(event.characters, QString::fromUtf8(text, qMax(length, 0)))
                    << layout << " key " << key << " state " << state;
            }
        }
        xkb_state_unref(reference);
        xkb_keymap_unref(keymap);
    }
}

// What a key-down that types nothing is: a modifier, a step of a compose
// sequence, or neither (a caret or function key).
enum class Silent { Modifier, Composing, Neither };

struct SilentKeyCase
{
    const char *name;
    const char *layout;
    quint32 key;
    Silent kind;
};

const SilentKeyCase silentKeyCases[] = {
    {"left shift", "us", XKey::leftShift, Silent::Modifier},
    {"left control", "us", XKey::leftControl, Silent::Modifier},
    {"left alt", "us", XKey::leftAlt, Silent::Modifier},
    {"super", "us", XKey::leftSuper, Silent::Modifier},
    {"caps lock", "us", XKey::capsLock, Silent::Modifier},
    {"num lock", "us", 77, Silent::Modifier},
    {"AltGr", "de", XKey::rightAlt, Silent::Modifier},
    {"dead circumflex", "de", XKey::grave, Silent::Composing},
    {"home", "us", 110, Silent::Neither},
    {"end", "us", 115, Silent::Neither},
    {"page up", "us", 112, Silent::Neither},
    {"page down", "us", 117, Silent::Neither},
    {"insert", "us", 118, Silent::Neither},
    {"F1", "us", 67, Silent::Neither},
    {"F12", "us", 96, Silent::Neither},
};

class XkbSilentKeyTest : public ::testing::TestWithParam<SilentKeyCase>
{ };

TEST_P(XkbSilentKeyTest, TellsModifiersAndComposeStepsFromOtherSilentKeys)
{
    const SilentKeyCase &c = GetParam();
    const std::unique_ptr<XkbKeyDecoder> decoder = XkbKeyDecoder::fromNames(c.layout);
    ASSERT_TRUE(decoder);
    const KeyEvent event = decoder->decodePress(c.key, 0);
    EXPECT_TRUE(event.characters.isEmpty());
    EXPECT_EQ(event.isModifierKey, c.kind == Silent::Modifier);
    EXPECT_EQ(event.isComposing, c.kind == Silent::Composing);
}

INSTANTIATE_TEST_SUITE_P(Keys, XkbSilentKeyTest, ::testing::ValuesIn(silentKeyCases), [](const auto &info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

} // namespace
