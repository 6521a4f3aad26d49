#include "macros/MacroValueSources.h"

#include "platform/fake/FakeScriptService.h"
#include "providers/JavaScriptRunner.h"
#include "testsupport/RunTask.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <deque>
#include <limits>

namespace {

using namespace std::chrono_literals;

const QString allMarkers = QStringLiteral("\uE000\uE001\uE002\uE003\uE004\uE005\uE006\uE007\uE008\uE009");

class MacroValueSourcesTest : public ::testing::Test
{
protected:
    MacroValueSources sources()
    {
        return MacroValueSources({
            [this] { return QtFuture::makeReadyFuture(clipboard); },
            [this] { return readSelection(); },
            &runner,
            [this] {
                ++draws;
                if (bits.empty()) {
                    ADD_FAILURE() << "more random draws than scripted";
                    return std::numeric_limits<quint64>::max();
                }
                const quint64 next = bits.front();
                bits.pop_front();
                return next;
            },
        });
    }

    QCoro::Task<std::optional<QString>> readSelection() { co_return selection; }

    QString clipboard;
    std::optional<QString> selection;
    FakeScriptService scripts;
    JavaScriptRunSlots runSlots {4};
    JavaScriptRunner runner {scripts.connector(), [] { return QtFuture::makeReadyFuture(QString()); }, 60s, runSlots};
    std::deque<quint64> bits;
    int draws = 0;
};

// Outside text must not be able to open or close structure in the snippet.
TEST_F(MacroValueSourcesTest, OutsideTextsLoseMarkerCharacters)
{
    clipboard = u"a"_qs + allMarkers + u"\uE00Ab"_qs;
    EXPECT_EQ(runTask(sources().readClipboardText()), u"a\uE00Ab"_qs);

    selection = u"sel\uE002ected"_qs;
    EXPECT_EQ(runTask(sources().readSelectedText()), "selected");

    scripts.setHandler([](const ScriptServiceRequest &) { return ScriptServiceReply {u"\uE003out"_qs}; });
    EXPECT_EQ(runTask(sources().runScriptMacro(u"x"_qs)), "out");
}

TEST_F(MacroValueSourcesTest, SelectionIsEmptyWhereItCannotBeRead)
{
    EXPECT_EQ(runTask(sources().readSelectedText()), "") << "the reader gave none";

    const MacroValueSources withoutReader(
        {[] { return QtFuture::makeReadyFuture(QString()); }, nullptr, &runner, [] { return 0; }});
    EXPECT_EQ(runTask(withoutReader.readSelectedText()), "");
}

TEST_F(MacroValueSourcesTest, ScriptRunsAsWrittenAndFailuresBecomeBracketedText)
{
    scripts.setHandler([](const ScriptServiceRequest &) {
        return ScriptServiceReply {{}, 0, u"SyntaxError: Unexpected token"_qs};
    });
    EXPECT_EQ(runTask(sources().runScriptMacro(u"return 1"_qs)),
        "[JS Error: JavaScript error: SyntaxError: Unexpected token]");
    ASSERT_EQ(scripts.requests().size(), 1);
    EXPECT_EQ(scripts.requests().first().script, "return 1");
    EXPECT_TRUE(scripts.requests().first().context.isEmpty());
}

// The toolkit's read of another program's clipboard waits for its owner on
// the main thread: sources made without a clipboard reader never fall back
// on it.
TEST(SystemClipboardTest, WithoutAReaderTheToolkitsClipboardIsNotRead)
{
    QGuiApplication::clipboard()->setText(u"theirs"_qs);
    EXPECT_EQ(runTask(MacroValueSources({}).readClipboardText()), "");
}

constexpr quint64 half = quint64(1) << 63;
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

struct RandomCase
{
    const char *name;
    qint64 min;
    qint64 max;
    std::vector<quint64> bits;
    QString expected;
    int draws;
};

class RandomNumbers : public MacroValueSourcesTest, public ::testing::WithParamInterface<RandomCase>
{ };

TEST_P(RandomNumbers, AreDrawnWithoutBias)
{
    bits.assign(GetParam().bits.begin(), GetParam().bits.end());
    EXPECT_EQ(sources().randomText(GetParam().min, GetParam().max), GetParam().expected);
    EXPECT_EQ(draws, GetParam().draws);
}

// Each draw r maps to the high half of r times the span; a draw whose low
// half falls below 2^64 mod span would favour some values and is redrawn.
INSTANTIATE_TEST_SUITE_P(Ranges, RandomNumbers,
    ::testing::Values(RandomCase {"LowestOfDefaultRange", 0, 100, {0xFFFFFFFFFFFFFFFF / 101}, "0", 1},
        RandomCase {"HighestOfDefaultRange", 0, 100, {0xFFFFFFFFFFFFFFFF}, "100", 1},
        RandomCase {"BiasedDrawsAreRedrawn", 1, 10, {0, half, half + 1}, "6", 3},
        RandomCase {"BackwardsRangeSameAsForwards", 10, 1, {half + 1}, "6", 1},
        RandomCase {"NegativeBounds", -5, -1, {0xFFFFFFFFFFFFFFFF}, "-1", 1},
        RandomCase {"EqualBoundsDrawNothing", 5, 5, {}, "5", 0},
        RandomCase {"WholeRangeTakesOneRawDraw", int64Min, int64Max, {0}, "-9223372036854775808", 1},
        RandomCase {
            "WidestSpanBelowWholeRange", int64Min + 1, int64Max, {0xFFFFFFFFFFFFFFFF}, "9223372036854775807", 1},
        RandomCase {"UnreadableRange", int64Max, int64Min, {}, "[invalid random range]", 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MacroValueSourcesTest, RandomChoicesPickEachTextByOneDraw)
{
    bits = {1, 0xFFFFFFFFFFFFFFFF, half};
    const QStringList suits {u"Hearts"_qs, u"Clubs"_qs, u"Spades"_qs};
    EXPECT_EQ(sources().randomChoice(suits), u"Hearts"_qs);
    EXPECT_EQ(sources().randomChoice(suits), u"Spades"_qs);
    EXPECT_EQ(sources().randomChoice(suits), u"Clubs"_qs);
    EXPECT_EQ(draws, 3);
}

TEST(UuidTest, NewUuidsAreUpperCaseAndDistinct)
{
    const QString first = MacroValueSources::newUuidText();
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_qs)
                    .match(first)
                    .hasMatch())
        << first.toStdString();
    EXPECT_NE(first, MacroValueSources::newUuidText());
}

} // namespace
