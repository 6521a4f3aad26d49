#pragma once

#include "base/Json.h"

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Numbers read the way the files' original reader reads them: an integer
// field takes a JSON number only when it is whole and fits the field's type
// (3 and 3.0 read, 3.5, true, "3" and 70000 for 16 bits do not). nlohmann's
// own conversion would silently truncate, wrap or take a Boolean instead.
// Every other type reads through JsonFields.
namespace StrictJson {

template<std::integral T>
T integer(const Json &value, const char *key)
{
    const auto fail = [&](const std::string &found) -> T {
        throw JsonDecodeError(std::string("\"") + key + "\": expected an integer from "
                              + std::to_string(std::numeric_limits<T>::min()) + " to "
                              + std::to_string(std::numeric_limits<T>::max()) + ", found " + found);
    };
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return std::in_range<T>(number) ? static_cast<T>(number) : fail(std::to_string(number));
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        return std::in_range<T>(number) ? static_cast<T>(number) : fail(std::to_string(number));
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 and 2^64 are exact doubles; anything at or past them cannot fit.
        const bool whole = std::isfinite(number) && std::trunc(number) == number && number >= -0x1p63 && number < 0x1p64;
        if (whole && number < 0 && std::in_range<T>(static_cast<std::int64_t>(number)))
            return static_cast<T>(number);
        if (whole && number >= 0 && std::in_range<T>(static_cast<std::uint64_t>(number)))
            return static_cast<T>(number);
        return fail(value.dump());
    }
    return fail(JsonText::typeName(value));
}

template<typename T>
T convert(const Json &value, const char *key)
{
    if constexpr (std::integral<T> && !std::same_as<T, bool>)
        return integer<T>(value, key);
    else
        return JsonFields::convert<T>(value, key);
}

// Absent and null both count as missing. The key is measured once, not in
// each comparison of the object's look-up.
inline const Json *find(const Json &object, std::string_view key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

template<typename T>
T required(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    if (!value)
        throw JsonDecodeError(std::string("missing key \"") + key + "\"");
    return convert<T>(*value, key);
}

template<typename T>
std::optional<T> optional(const Json &object, const char *key)
{
    const Json *value = find(object, key);
    if (!value)
        return std::nullopt;
    return convert<T>(*value, key);
}

// For fields whose reader falls back to a default: no value when the key is
// missing or its value does not read as T.
template<typename T>
std::optional<T> lenient(const Json &object, const char *key)
{
    try {
        return optional<T>(object, key);
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}

} // namespace StrictJson
