#include "jsrunner/JSRunnerService.h"
#include "jsrunner/HelperFunctions.h"
#include "jsrunner/OutOfMemoryReply.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace Qt::StringLiterals;

namespace {

using Json = nlohmann::json;

// Sunday 2 June 2024, 16:05:09.250 in Berlin.
const QDateTime fixedNow = QDateTime::fromMSecsSinceEpoch(1717337109250, Qt::UTC);

ScriptEnvironment fixedEnvironment()
{
    return {
        [] { return fixedNow; },
        icu::Locale("en_US"),
        std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createTimeZone("Europe/Berlin")),
    };
}

ScriptReply evaluate(const QString &script, const Json &context = Json::object(), const QString &clipboard = {})
{
    return JSRunnerService::evaluate({script, context, clipboard}, fixedEnvironment());
}

struct ScriptCase
{
    const char *name;
    QString script;
    QString result;
    std::optional<QString> error = std::nullopt;
    Json context = Json::object();
};

class JSRunnerServiceTableTest : public ::testing::TestWithParam<ScriptCase>
{ };

TEST_P(JSRunnerServiceTableTest, RepliesWithTheValueOrTheError)
{
    const ScriptCase &scriptCase = GetParam();
    const ScriptReply reply = evaluate(scriptCase.script, scriptCase.context, QStringLiteral("clip\nboard"));
    EXPECT_EQ(reply.result, scriptCase.result);
    EXPECT_EQ(reply.error, scriptCase.error);
    EXPECT_GT(reply.executionTime, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Values, JSRunnerServiceTableTest,
    ::testing::Values(ScriptCase {"Sum", u"1 + 2"_s, u"3"_s}, ScriptCase {"Concatenation", u"'a' + 'b'"_s, u"ab"_s},
        ScriptCase {"EmptyScript", u""_s, u"undefined"_s}, ScriptCase {"Null", u"null"_s, u"null"_s},
        ScriptCase {"Fraction", u"1 / 2"_s, u"0.5"_s}, ScriptCase {"Boolean", u"1 < 2"_s, u"true"_s},
        ScriptCase {"Object", u"({a: 1})"_s, u"[object Object]"_s}, ScriptCase {"Array", u"[1, 2]"_s, u"1,2"_s},
        ScriptCase {"CaughtException", u"try { throw new Error('inner') } catch (e) {} 'caught'"_s, u"caught"_s}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Errors, JSRunnerServiceTableTest,
    ::testing::Values(ScriptCase {"ThrownError", u"throw new Error('x')"_s, {}, u"Error: x"_s},
        ScriptCase {"ThrownString", u"throw 'x'"_s, {}, u"x"_s},
        ScriptCase {"ThrownUndefined", u"throw undefined"_s, {}, u"undefined"_s},
        ScriptCase {"SyntaxError", u"1 +"_s, {}, u"SyntaxError: Unexpected end of script"_s},
        ScriptCase {"ThrownValueWithoutText", u"throw Symbol('s')"_s, {}, u"Uncaught exception"_s},
        ScriptCase {
            "ValueWhoseTextThrows", u"({ toString() { throw new Error('no text') } })"_s, {}, u"Error: no text"_s}),
    [](const auto &info) { return std::string(info.param.name); });

// Bombs the engine refuses with an exception get the sentence of a bomb that
// reaches the memory ceiling (typed arrays need the ceiling: see the runner
// process's tests).
INSTANTIATE_TEST_SUITE_P(MemoryBombs, JSRunnerServiceTableTest,
    ::testing::Values(ScriptCase {"StringDoubling", u"let s = 'x'; for (;;) s += s;"_s, {}, OutOfMemoryReply::sentence()},
        ScriptCase {"StringRepeat", u"'ab'.repeat(2 ** 31)"_s, {}, OutOfMemoryReply::sentence()},
        ScriptCase {"ScriptsOwnRangeError", u"throw new RangeError('Out of range')"_s, {},
            u"RangeError: Out of range"_s}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(ContextEntries, JSRunnerServiceTableTest,
    ::testing::Values(ScriptCase {"Text", u"name"_s, u"Ada"_s, std::nullopt, {{"name", "Ada"}}},
        ScriptCase {"Kinds",
            u"[typeof t, n + 1, b === true, z === null, a.length, a[1].k, o.list[0], d instanceof Date, d.getTime()]"_s,
            u"string,3.5,true,true,2,v,1,true,86400000"_s, std::nullopt,
            {{"t", "x"}, {"n", 2.5}, {"b", true}, {"z", nullptr},
                {"a", Json::array({"first", {{"map", {{"k", "v"}}}}})}, {"o", {{"map", {{"list", {1, 2}}}}}},
                {"d", {{"date", 86400000}}}}},
        ScriptCase {"ProtoKeysAreOwnDataProperties",
            u"[Object.getPrototypeOf(o) === Object.prototype, Object.hasOwn(o, '__proto__'), o.__proto__.inner, "
            u"typeof polluted, Object.hasOwn(globalThis, '__proto__')]"_s,
            u"true,true,1,undefined,true"_s, std::nullopt,
            {{"o", {{"map", {{"__proto__", {{"map", {{"inner", 1}}}}}}}}},
                {"__proto__", {{"map", {{"polluted", 2}}}}}}},
        ScriptCase {"ReplacesAHelperFunction", u"typeof trim"_s, u"number"_s, std::nullopt, {{"trim", 3}}},
        ScriptCase {"ReplacesGetDate", u"getDate"_s, u"mine"_s, std::nullopt, {{"getDate", "mine"}}},
        ScriptCase {"IsHiddenByNow", u"now"_s, u"1717337109.25"_s, std::nullopt, {{"now", 5}}},
        ScriptCase {"IsHiddenByYear", u"year"_s, u"2024"_s, std::nullopt, {{"year", 1}}}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Helpers, JSRunnerServiceTableTest,
    ::testing::Values(ScriptCase {"GetDate", u"getDate()"_s, u"June 2, 2024"_s},
        ScriptCase {"GetTime", u"getTime()"_s, u"4:05\u202FPM"_s},
        ScriptCase {"FormatDateStrftime", u"formatDate('%Y-%m-%d %H:%M:%S')"_s, u"2024-06-02 16:05:09"_s},
        ScriptCase {"FormatDateWeekdayOnSunday", u"formatDate('%w')"_s, u"0"_s},
        ScriptCase {"FormatDatePlainText", u"formatDate('Hello')"_s, u"Hello"_s},
        ScriptCase {"FormatDatePattern", u"formatDate('yyyy')"_s, u"2024"_s},
        ScriptCase {"FormatDateEmpty", u"formatDate('')"_s, u""_s},
        ScriptCase {
            "DateGlobals", u"[year, month, day, hour, minute, second, weekday].join()"_s, u"2024,6,2,16,5,9,1"_s},
        ScriptCase {"NowIsFixedAndInSeconds", u"[now === now, now * 1000]"_s, u"true,1717337109250"_s},
        ScriptCase {"GetClipboard", u"getClipboard()"_s, u"clip\nboard"_s},
        ScriptCase {"Uppercase", u"uppercase('straße 1-a')"_s, u"STRASSE 1-A"_s},
        ScriptCase {"Lowercase", u"lowercase('ÄB 1-C')"_s, u"äb 1-c"_s},
        ScriptCase {"Capitalize", u"capitalize('hELLO wORLD')"_s, u"Hello World"_s},
        ScriptCase {"Trim", u"trim('  text\\n')"_s, u"text"_s},
        ScriptCase {"JoinStrings", u"join(['a', 'b'], '-')"_s, u"a-b"_s},
        ScriptCase {"JoinMixed", u"join(['a', 1], '-')"_s, u""_s},
        ScriptCase {"JoinNumbers", u"join([1, 2], '-')"_s, u""_s}, ScriptCase {"JoinEmpty", u"join([], '-')"_s, u""_s},
        ScriptCase {"JoinNoArray", u"join('ab', '-')"_s, u""_s},
        ScriptCase {"JoinHugeLength", u"join({length: 4e9}, '-')"_s, u""_s},
        ScriptCase {"GetEnvOtherName", u"[getEnv('HOME'), getEnv('user'), getEnv()].join()"_s, u",,"_s},
        ScriptCase {"RandomIntEqualBounds", u"randomInt(3, 3)"_s, u"3"_s},
        ScriptCase {"Uuid",
            u"/^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$/.test(uuid()) && uuid() !== uuid()"_s,
            u"true"_s}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JSRunnerServiceTest, GetClipboardGivesAnEmptyClipboardAsItIs)
{
    EXPECT_EQ(evaluate(u"'[' + getClipboard() + ']'"_s).result, u"[]"_s);
}

TEST(JSRunnerServiceTest, GetEnvReadsUserAndLangOnly)
{
    qputenv("USER", "ada");
    qunsetenv("LANG");
    EXPECT_EQ(evaluate(u"[getEnv('USER'), typeof getEnv('LANG')].join()"_s).result, u"ada,undefined"_s);
}

TEST(JSRunnerServiceTest, NothingSurvivesFromOneEvaluationToTheNext)
{
    ASSERT_EQ(
        evaluate(u"var leaked = 1; globalThis.other = 2; Object.prototype.polluted = 3; leaked"_s).result, u"1"_s);
    EXPECT_EQ(evaluate(u"[typeof leaked, typeof other, typeof ({}).polluted].join()"_s).result,
        u"undefined,undefined,undefined"_s);
}

TEST(HelperFunctionsTest, RandomIntStaysWithinItsBoundsInEitherOrder)
{
    std::set<qint64> seen;
    for (int draw = 0; draw < 500; ++draw) {
        const qint64 value = HelperFunctions::randomInt(2, -2);
        ASSERT_GE(value, -2);
        ASSERT_LE(value, 2);
        seen.insert(value);
        const qint64 swapped = HelperFunctions::randomInt(5, 1);
        ASSERT_GE(swapped, 1);
        ASSERT_LE(swapped, 5);
    }
    EXPECT_EQ(seen.size(), 5u) << "every value of a small range occurs";
    EXPECT_EQ(HelperFunctions::randomInt(3, 3), 3);
    // The full 64-bit range neither overflows nor traps.
    HelperFunctions::randomInt(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

struct CapitalizeCase
{
    QString text;
    QString capitalized;
};

class CapitalizeTest : public ::testing::TestWithParam<CapitalizeCase>
{ };

TEST_P(CapitalizeTest, StartsAWordAfterAnythingButALetterOrACaseIgnorable)
{
    EXPECT_EQ(HelperFunctions::capitalize(GetParam().text), GetParam().capitalized);
}

INSTANTIATE_TEST_SUITE_P(Texts, CapitalizeTest,
    ::testing::Values(CapitalizeCase {u"hELLO  wORLD\tüBER"_s, u"Hello  World\tÜber"_s},
        CapitalizeCase {u"hello-world"_s, u"Hello-World"_s}, CapitalizeCase {u"1st"_s, u"1St"_s},
        CapitalizeCase {u"a_b"_s, u"A_B"_s}, CapitalizeCase {u"(x)y"_s, u"(X)Y"_s},
        CapitalizeCase {u"don't STOP"_s, u"Don't Stop"_s}, CapitalizeCase {u"'quoted'"_s, u"'Quoted'"_s},
        CapitalizeCase {u"e\u0301COLE"_s, u"E\u0301cole"_s}, CapitalizeCase {u"ǆEMAL"_s, u"ǅemal"_s},
        CapitalizeCase {u"ßa"_s, u"Ssa"_s}, CapitalizeCase {u"𐐨𐐨 x"_s, u"𐐀𐐨 X"_s}, CapitalizeCase {u""_s, u""_s}));

} // namespace
