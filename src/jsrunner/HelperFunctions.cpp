#include "jsrunner/HelperFunctions.h"

#include "base/IcuString.h"
#include "base/StrftimeFormatter.h"
#include "base/UnicodeText.h"
#include "jsrunner/JSText.h"

#include <QRandomGenerator>
#include <QUuid>

#include <unicode/datefmt.h>
#include <unicode/stringoptions.h>
#include <unicode/uchar.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <random>

namespace HelperFunctions {

namespace {

using Callback = JSObjectCallAsFunctionCallback;

const State &stateOf(JSContextRef context)
{
    return *static_cast<const State *>(JSObjectGetPrivate(JSContextGetGlobalObject(context)));
}

JSValueRef argument(JSContextRef context, size_t count, const JSValueRef arguments[], size_t index)
{
    return index < count ? arguments[index] : JSValueMakeUndefined(context);
}

// No value when ToString threw; the exception then propagates to the script.
std::optional<QString> textArgument(
    JSContextRef context, size_t count, const JSValueRef arguments[], size_t index, JSValueRef *exception)
{
    return JSText::valueText(context, argument(context, count, arguments, index), exception);
}

qint64 integerArgument(
    JSContextRef context, size_t count, const JSValueRef arguments[], size_t index, JSValueRef *exception)
{
    const double number = JSValueToNumber(context, argument(context, count, arguments, index), exception);
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isnan(number))
        return 0;
    if (number >= limit)
        return std::numeric_limits<qint64>::max();
    if (number < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(number);
}

QString formattedNow(JSContextRef context, icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle)
{
    const State &state = stateOf(context);
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, state.environment->locale));
    if (!formatter)
        return {};
    formatter->setTimeZone(*state.environment->timeZone);
    icu::UnicodeString text;
    formatter->format(UDate(state.environment->now().toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

// Wraps a text-to-text function as a callback taking one text parameter.
template <QString (*transform)(QStringView)>
JSValueRef textFunction(
    JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[], JSValueRef *exception)
{
    const auto text = textArgument(context, count, arguments, 0, exception);
    if (!text)
        return JSValueMakeUndefined(context);
    return JSText::makeString(context, transform(*text));
}

QString uppercase(QStringView text)
{
    return UnicodeText::toUpper(text);
}

QString lowercase(QStringView text)
{
    return UnicodeText::toLower(text);
}

QString trim(QStringView text)
{
    return UnicodeText::trimmedWhitespace(text);
}

JSValueRef getDate(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef *)
{
    return JSText::makeString(context, formattedNow(context, icu::DateFormat::kLong, icu::DateFormat::kNone));
}

JSValueRef getTime(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef *)
{
    return JSText::makeString(context, formattedNow(context, icu::DateFormat::kNone, icu::DateFormat::kShort));
}

JSValueRef formatDate(
    JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[], JSValueRef *exception)
{
    const auto format = textArgument(context, count, arguments, 0, exception);
    if (!format)
        return JSValueMakeUndefined(context);
    const ScriptEnvironment &environment = *stateOf(context).environment;
    return JSText::makeString(context,
        StrftimeFormatter::formatDateStrftime(environment.now(), *format, environment.locale, *environment.timeZone));
}

JSValueRef getClipboard(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef *)
{
    return JSText::makeString(context, stateOf(context).clipboardContents);
}

JSValueRef randomIntFunction(
    JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[], JSValueRef *exception)
{
    const qint64 a = integerArgument(context, count, arguments, 0, exception);
    const qint64 b = integerArgument(context, count, arguments, 1, exception);
    return JSValueMakeNumber(context, double(randomInt(a, b)));
}

JSValueRef uuid(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef *)
{
    return JSText::makeString(context, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// The strings of an array-like value joined with the separator; the empty
// text when the value is no object or holds anything but strings.
JSValueRef join(
    JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[], JSValueRef *exception)
{
    const auto separator = textArgument(context, count, arguments, 1, exception);
    if (!separator)
        return JSValueMakeUndefined(context);
    const JSValueRef list = argument(context, count, arguments, 0);
    const JSValueRef empty = JSText::makeString(context, u"");
    if (!JSValueIsObject(context, list))
        return empty;
    const JSObjectRef object = JSValueToObject(context, list, nullptr);
    const double length = JSValueToNumber(
        context, JSObjectGetProperty(context, object, JSText::String("length").get(), nullptr), nullptr);
    if (!(length >= 0))
        return empty;
    QStringList parts;
    // Stops at the first element that is not a string, so a huge announced
    // length costs nothing.
    for (unsigned index = 0; index < std::min(length, 4294967295.0); ++index) {
        const JSValueRef element = JSObjectGetPropertyAtIndex(context, object, index, nullptr);
        if (!element || !JSValueIsString(context, element))
            return empty;
        parts.append(JSText::valueText(context, element).value_or(QString()));
    }
    return JSText::makeString(context, parts.join(*separator));
}

JSValueRef getEnv(
    JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[], JSValueRef *exception)
{
    const auto name = textArgument(context, count, arguments, 0, exception);
    if (!name || (*name != u"USER" && *name != u"LANG") || !qEnvironmentVariableIsSet(qPrintable(*name)))
        return JSValueMakeUndefined(context);
    return JSText::makeString(context, qEnvironmentVariable(qPrintable(*name)));
}

struct Function
{
    const char *name;
    Callback callback;
};

constexpr std::array<Function, 12> functions {{
    {"getDate", getDate},
    {"getTime", getTime},
    {"formatDate", formatDate},
    {"getClipboard", getClipboard},
    {"randomInt", randomIntFunction},
    {"uuid", uuid},
    {"uppercase", textFunction<uppercase>},
    {"lowercase", textFunction<lowercase>},
    {"capitalize", textFunction<capitalize>},
    {"trim", textFunction<trim>},
    {"join", join},
    {"getEnv", getEnv},
}};

} // namespace

void install(JSContextRef context, State *state)
{
    JSObjectSetPrivate(JSContextGetGlobalObject(context), state);
    for (const Function &function : functions) {
        const JSText::String name(function.name);
        JSText::setGlobal(
            context, function.name, JSObjectMakeFunctionWithCallback(context, name.get(), function.callback));
    }
}

qint64 randomInt(qint64 a, qint64 b)
{
    if (a == b)
        return a;
    const qint64 lower = std::min(a, b);
    const quint64 span = quint64(std::max(a, b)) - quint64(lower);
    QRandomGenerator &source = *QRandomGenerator::system();
    if (span == std::numeric_limits<quint64>::max())
        return qint64(source.generate64());
    std::uniform_int_distribution<quint64> draw(0, span);
    return qint64(quint64(lower) + draw(source));
}

QString capitalize(QStringView text)
{
    const icu::UnicodeString source = icuAlias(text);
    icu::UnicodeString result;
    int32_t wordStart = -1;
    const auto endWord = [&](int32_t end) {
        if (wordStart < 0)
            return;
        icu::UnicodeString word(source, wordStart, end - wordStart);
        // The word begins with its letter, so no adjustment past leading
        // characters is wanted; the rest of the word goes to lower case.
        word.toTitle(nullptr, icu::Locale::getRoot(), U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT);
        result.append(word);
        wordStart = -1;
    };
    for (int32_t index = 0; index < source.length();) {
        const UChar32 codePoint = source.char32At(index);
        const int32_t next = source.moveIndex32(index, 1);
        if (u_isalpha(codePoint)) {
            if (wordStart < 0)
                wordStart = index;
        } else if (wordStart < 0 || !u_hasBinaryProperty(codePoint, UCHAR_CASE_IGNORABLE)) {
            endWord(index);
            result.append(source, index, next - index);
        }
        index = next;
    }
    endWord(source.length());
    return fromIcu(result);
}

} // namespace HelperFunctions
