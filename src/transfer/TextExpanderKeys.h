#pragma once

#include <array>

// The keys whose codes ("%key:tab%") both TextExpander conversions translate.
inline constexpr std::array<const char16_t *, 10> textExpanderKeyNames {
    u"tab", u"return", u"enter", u"escape", u"backspace", u"delete", u"up", u"down", u"left", u"right"};
