#include "DetectorFixture.h"
#include "testsupport/QtPrinters.h"

#include "testsupport/LogCapture.h"
#include "testsupport/SnippetFixtures.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using SnippetFixtures::snippet;

Snippet withTrigger(Snippet s, TriggerMode trigger, CaseSensitivity caseSensitivity = CaseSensitivity::Auto)
{
    s.triggerMode = trigger;
    s.caseSensitivity = caseSensitivity;
    return s;
}

Snippet regex(const QString &pattern, TriggerMode trigger)
{
    Snippet s = withTrigger(snippet(pattern), trigger);
    s.matchType = AbbreviationMatchType::Regex;
    return s;
}

Snippet filtered(const QString &abbreviation, AppFilterMode mode)
{
    Snippet s = withTrigger(snippet(abbreviation), TriggerMode::Immediate);
    s.appFilterMode = mode;
    s.filteredApps = {AppIdentifier {QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), std::nullopt}};
    return s;
}

// A repeating text without any abbreviation or repeated character in it.
QString filler(qsizetype length)
{
    QString text;
    for (qsizetype i = 0; i < length; ++i)
        text += QLatin1Char("uvwxyz"[i % 6]);
    return text;
}

SnippetGroup disabledGroup = [] {
    SnippetGroup group = SnippetFixtures::group(QStringLiteral("Off"));
    group.isEnabled = false;
    return group;
}();
SnippetGroup enabledChild = SnippetFixtures::group(QStringLiteral("Child"), disabledGroup.id);

Snippet inGroup(const QString &abbreviation, const SnippetGroup &group)
{
    Snippet s = withTrigger(snippet(abbreviation), TriggerMode::Immediate);
    s.groupId = group.id;
    return s;
}

QList<Snippet> library()
{
    return {
        withTrigger(snippet(QStringLiteral("addr")), TriggerMode::Immediate),
        withTrigger(snippet(QStringLiteral(";sig")), TriggerMode::Immediate),
        withTrigger(snippet(QStringLiteral("btw")), TriggerMode::Delimiter),
        withTrigger(snippet(QStringLiteral("ab")), TriggerMode::Immediate),
        withTrigger(snippet(QStringLiteral("abc")), TriggerMode::Immediate),
        withTrigger(snippet(QStringLiteral("Sig")), TriggerMode::Immediate, CaseSensitivity::Sensitive),
        withTrigger(snippet(QStringLiteral("sig")), TriggerMode::Immediate, CaseSensitivity::Insensitive),
        withTrigger(snippet(QStringLiteral("caf\u00E9")), TriggerMode::Immediate, CaseSensitivity::Sensitive),
        withTrigger(snippet(QStringLiteral(";NQ")), TriggerMode::Immediate, CaseSensitivity::Insensitive),
        withTrigger(snippet(QStringLiteral("Qz")), TriggerMode::Immediate, CaseSensitivity::Insensitive),
        withTrigger(snippet(QStringLiteral("wy")), TriggerMode::Immediate, CaseSensitivity::Insensitive),
        withTrigger(snippet(QStringLiteral("\u00E9t")), TriggerMode::Immediate, CaseSensitivity::Insensitive),
        // The Kelvin sign: "K" in its canonical form, "k" lower-cased.
        withTrigger(snippet(QStringLiteral("x\u212A")), TriggerMode::Immediate, CaseSensitivity::Insensitive),
        withTrigger(snippet(QStringLiteral("greet"), QStringLiteral("Hi {{input:name}}")), TriggerMode::Delimiter),
        withTrigger(
            snippet(QStringLiteral("greet2"), QStringLiteral("{{input:a}} and {{input:b}}")), TriggerMode::Delimiter),
        regex(QStringLiteral("\\d+k"), TriggerMode::Immediate),
        regex(QStringLiteral("#(\\w+)"), TriggerMode::Delimiter),
        regex(QStringLiteral("(\\w)\\1\\1"), TriggerMode::Immediate),
        filtered(QStringLiteral(";white"), AppFilterMode::Whitelist),
        filtered(QStringLiteral(";black"), AppFilterMode::Blacklist),
        withTrigger(snippet(QStringLiteral("off")), TriggerMode::Immediate),
        inGroup(QStringLiteral(";off"), disabledGroup),
        withTrigger(snippet(QStringLiteral("par")), TriggerMode::Immediate),
        inGroup(QStringLiteral(";par"), enabledChild),
        // Makes ";par" ambiguous, so that it waits out the delay when the delay is on.
        withTrigger(snippet(QStringLiteral(";part")), TriggerMode::Immediate),
        withTrigger(snippet(filler(101)), TriggerMode::Immediate),
    };
}

// How the focus looks while typing.
enum class Focus {
    TextField,
    PasswordField,
    // The editor is on the bus, its focus unknown.
    Unreadable,
    // The known focus belongs to another process.
    Stale,
    // The editor's window just came forward; its focus is being searched for.
    Searched,
    // The frontmost application is a terminal, not on the bus.
    OffBus,
    NoBus,
    // No frontmost application known to the detector's app filter.
    NoAppKnown,
    // One of this program's own windows is active.
    OwnWindow,
};

const RunningApplication ownWindows {
    QStringLiteral("com.corvenhale.Verbatix"), QStringLiteral("Verbatix"), QCoreApplication::applicationPid()};

struct DetectionCase
{
    const char *name;
    QString keys;
    QStringList expected;
    // What the buffer holds afterwards, where that matters.
    std::optional<QString> buffer = std::nullopt;
    Focus focus = Focus::TextField;
    bool delayAmbiguous = false;
    bool expandInPasswordFields = false;
};

const DetectionCase detectionCases[] = {
    {"immediate", QStringLiteral("addr"), {QStringLiteral("addr: addr")}, QString()},
    {"after a parenthesis", QStringLiteral("(addr"), {QStringLiteral("addr: addr")}},
    {"symbol may follow a letter", QStringLiteral("x;sig"), {QStringLiteral(";sig: ;sig")}},
    {"backspace", QStringLiteral("adx\u232Bdr"), {QStringLiteral("addr: addr")}},
    {"inside a word", QStringLiteral("maddr"), {}},
    {"ctrl chord resets", QStringLiteral("ad\u238Bdr"), {}, QStringLiteral("dr")},
    {"delimiter snippet alone", QStringLiteral("btw"), {}},
    {"delimiter space", QStringLiteral("btw "), {QStringLiteral("btw: btw before  ")}},
    {"delimiter full stop", QStringLiteral("btw."), {QStringLiteral("btw: btw before .")}},
    {"delimiter closing quote", QStringLiteral("btw\u201D"), {QStringLiteral("btw: btw before \u201D")}},
    {"delimiter return", QStringLiteral("btw\u23CE"), {QStringLiteral("btw: btw before \\n")}, QString()},
    {"hyphen is no delimiter", QStringLiteral("btw- "), {}},
    {"shorter immediate wins", QStringLiteral("abc"), {QStringLiteral("ab: ab")}, QStringLiteral("c")},
    {"case insensitive index", QStringLiteral("SIG"), {QStringLiteral("sig: SIG")}},
    {"exact case first", QStringLiteral("Sig"), {QStringLiteral("Sig: Sig")}},
    {"canonically equal", QStringLiteral("x cafe\u0301"), {QStringLiteral("caf\u00E9: cafe\u0301")}},
    {"case insensitive after a combined letter", QStringLiteral("e\u0301 SIG"), {QStringLiteral("sig: SIG")}},
    {"lower case of an upper-case ending", QStringLiteral("a ;nq"), {QStringLiteral(";NQ: ;nq")}},
    {"lower case of an upper-case start", QStringLiteral("a qz"), {QStringLiteral("Qz: qz")}},
    {"upper case of a lower-case start", QStringLiteral("a WY"), {QStringLiteral("wy: WY")}},
    {"combined first letter", QStringLiteral("x \u00E9t"), {QStringLiteral("\u00E9t: \u00E9t")}},
    {"decomposed first letter", QStringLiteral("x e\u0301t"), {QStringLiteral("\u00E9t: e\u0301t")}},
    {"lower case of a sign", QStringLiteral("a xk"), {QStringLiteral("x\u212A: xk")}},
    {"canonical form of a sign", QStringLiteral("a xK"), {QStringLiteral("x\u212A: xK")}},
    {"the sign itself", QStringLiteral("a x\u212A"), {QStringLiteral("x\u212A: x\u212A")}},
    {"delay released by time", QStringLiteral("ab\u231B"), {QStringLiteral("ab: ab")}, QString(), Focus::TextField,
        true},
    {"delay dropped for the longer", QStringLiteral("abc"), {QStringLiteral("abc: abc")}, QString(), Focus::TextField,
        true},
    {"delay released by a key", QStringLiteral("abx"), {QStringLiteral("flushed ab: ab + x")}, QString(),
        Focus::TextField, true},
    {"delay dropped by return", QStringLiteral("ab\u23CE\u231B"), {}, QString(), Focus::TextField, true},
    {"typed arguments closed", QStringLiteral("greet<Ann<"), {QStringLiteral("greet: greet<Ann< [Ann]")}},
    {"typed arguments by delimiter", QStringLiteral("greet<Ann "), {QStringLiteral("greet: greet<Ann [Ann] before  ")}},
    {"typed arguments no delimiter", QStringLiteral("greet<Ann-"), {}},
    {"too few arguments", QStringLiteral("greet2<Ann<"), {}},
    {"two arguments", QStringLiteral("greet2<Ann<Bob<"), {QStringLiteral("greet2: greet2<Ann<Bob< [Ann, Bob]")}},
    {"closed early", QStringLiteral("greet2<Ann>"), {QStringLiteral("greet2: greet2<Ann> [Ann]")}},
    {"escaped bracket", QStringLiteral("greet<a\\<b<"), {QStringLiteral("greet: greet<a\\<b< [a<b]")}},
    {"arguments inside a word", QStringLiteral("xgreet<Ann<"), {}},
    {"regex too short", QStringLiteral("a 9k"), {}},
    {"regex immediate", QStringLiteral("a 19k"), {QStringLiteral("\\d+k: 19k")}},
    {"regex delimiter capture", QStringLiteral("#tag "), {QStringLiteral("#(\\w+): #tag [tag] before  ")}},
    {"regex back-reference", QStringLiteral("xzzz"), {QStringLiteral("(\\w)\\1\\1: zzz [z]")}},
    {"password field", QStringLiteral(";sig"), {}, QString(), Focus::PasswordField},
    {"password field allowed", QStringLiteral(";sig"), {QStringLiteral(";sig: ;sig")}, QString(), Focus::PasswordField,
        false, true},
    {"unreadable focus", QStringLiteral(";sig"), {}, QString(), Focus::Unreadable},
    {"unreadable focus allowed", QStringLiteral(";sig"), {QStringLiteral(";sig: ;sig")}, QString(), Focus::Unreadable,
        false, true},
    {"stale focus", QStringLiteral(";sig"), {}, QString(), Focus::Stale},
    {"focus being searched for", QStringLiteral(";sig"), {QStringLiteral(";sig: ;sig")}, QString(), Focus::Searched},
    {"application off the bus", QStringLiteral(";sig"), {QStringLiteral(";sig: ;sig")}, QString(), Focus::OffBus},
    {"no accessibility bus", QStringLiteral(";sig"), {QStringLiteral(";sig: ;sig")}, QString(), Focus::NoBus},
    {"whitelist in its application", QStringLiteral(";white"), {QStringLiteral(";white: ;white")}},
    {"whitelist without application", QStringLiteral(";white"), {}, std::nullopt, Focus::NoAppKnown},
    {"blacklist without application", QStringLiteral(";black"), {QStringLiteral(";black: ;black")}, std::nullopt,
        Focus::NoAppKnown},
    {"blacklist in its application", QStringLiteral(";black"), {}},
    {"own window immediate", QStringLiteral(";sig"), {}, QString(), Focus::OwnWindow},
    {"own window delimiter", QStringLiteral("btw,"), {}, QString(), Focus::OwnWindow},
    {"own window return", QStringLiteral("btw\u23CE"), {}, QString(), Focus::OwnWindow},
    {"own window typed arguments", QStringLiteral("greet<Ann<"), {}, QString(), Focus::OwnWindow},
    {"own window regex", QStringLiteral("a 19k"), {}, QString(), Focus::OwnWindow},
    {"own window password rule off", QStringLiteral(";sig"), {}, QString(), Focus::OwnWindow, false, true},
    {"own group disabled", QStringLiteral(";off"), {}, QString()},
    {"parent group disabled", QStringLiteral(";par"), {}, QString()},
    {"parent group disabled when released", QStringLiteral(";par\u231B"), {}, QString(), Focus::TextField, true},
    {"buffer keeps 100", filler(150), {}, filler(150).right(100)},
    {"abbreviation over 100", filler(101), {}},
};

class AbbreviationDetectionTest : public DetectorFixture, public ::testing::WithParamInterface<DetectionCase>
{ };

TEST_P(AbbreviationDetectionTest, DetectsWhatIsTyped)
{
    const DetectionCase &c = GetParam();
    createDetector(library(), {disabledGroup, enabledChild});
    if (HasFatalFailure())
        return;
    const bool delay = c.delayAmbiguous;
    const bool password = c.expandInPasswordFields;
    AppSettings changed = settings->settings();
    changed.delayAmbiguousExpansions = delay;
    changed.expandInPasswordFields = password;
    settings->setSettings(changed);
    switch (c.focus) {
    case Focus::TextField:
        break;
    case Focus::PasswordField:
        provider.focus(FakeAccessibilityProvider::passwordField(2, editorProcess));
        break;
    case Focus::Unreadable:
        provider.focus(std::nullopt);
        break;
    case Focus::Stale:
        provider.focus(FakeAccessibilityProvider::textField(3, 300));
        break;
    case Focus::Searched:
        provider.focus(std::nullopt);
        provider.searchFocusOf(editorProcess);
        break;
    case Focus::OffBus:
        workspace.activate(RunningApplication {QStringLiteral("xterm"), QStringLiteral("XTerm"), 200});
        break;
    case Focus::NoBus:
        provider.setBusAvailable(false);
        provider.focus(std::nullopt);
        break;
    case Focus::NoAppKnown:
        detector->updateCurrentApp(std::nullopt);
        break;
    case Focus::OwnWindow:
        workspace.activate(ownWindows);
        break;
    }

    type(c.keys);

    EXPECT_EQ(lines(), c.expected);
    if (c.buffer) {
        EXPECT_EQ(detector->typedBuffer(), *c.buffer);
    }
}

INSTANTIATE_TEST_SUITE_P(Typing, AbbreviationDetectionTest, ::testing::ValuesIn(detectionCases), [](const auto &info) {
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

class AbbreviationDetectorTest : public DetectorFixture
{ };

TEST_F(AbbreviationDetectorTest, ADelayedMatchWhoseFocusMovedExpandsNothing)
{
    createDetector(library());
    changeSettings([](AppSettings &s) { s.delayAmbiguousExpansions = true; });
    QList<bool> delayChanges;
    detector->setOnPendingExpansionChanged([&](bool delaying) { delayChanges << delaying; });

    type(QStringLiteral("ab"));
    provider.focus(FakeAccessibilityProvider::textField(7, editorProcess));
    type(QStringLiteral("\u231B"));

    EXPECT_TRUE(lines().isEmpty());
    EXPECT_TRUE(detector->typedBuffer().isEmpty());
    EXPECT_EQ(delayChanges, (QList<bool> {true, false}));
}

// Keys typed before a visit to our windows never join the keys typed after it.
TEST_F(AbbreviationDetectorTest, AVisitToOurWindowsForgetsWhatWasTypedBefore)
{
    createDetector(library());
    changeSettings([](AppSettings &s) { s.delayAmbiguousExpansions = true; });
    const RunningApplication editor = *workspace.frontmostApplication();

    type(QStringLiteral(";si"));
    workspace.activate(ownWindows);
    EXPECT_TRUE(detector->typedBuffer().isEmpty());
    workspace.activate(editor);
    type(QStringLiteral("g"));

    type(QStringLiteral(" ab"));
    ASSERT_TRUE(detector->hasPendingExpansion());
    workspace.activate(ownWindows);
    type(QStringLiteral("\u231B"));

    EXPECT_TRUE(lines().isEmpty());
}

// When an ambiguity delay is up, what the user did before then is read first.
struct AmbiguityDelayExpiryCase
{
    const char *name;
    // What the process reads at the end of the moment, typed as by type().
    QString readLate;
    bool clickedLate;
    QStringList expected;
    // A delay begun by what was read waits a moment of its own.
    int moments = 1;
};

class AmbiguityDelayExpiryTest : public DetectorFixture, public ::testing::WithParamInterface<AmbiguityDelayExpiryCase>
{ };

TEST_P(AmbiguityDelayExpiryTest, KeysAndClicksReadLateStillCount)
{
    const AmbiguityDelayExpiryCase &c = GetParam();
    createDetector(library());
    changeSettings([](AppSettings &s) { s.delayAmbiguousExpansions = true; });
    int expiries = 0;
    detector->setOnAmbiguityDelayExpiring([&] {
        if (++expiries > 1)
            return;
        if (c.clickedLate)
            detector->cancelPendingExpansion();
        type(c.readLate);
    });

    type(QStringLiteral("ab\u231B"));

    EXPECT_EQ(lines(), c.expected);
    EXPECT_EQ(expiries, c.moments);
}

INSTANTIATE_TEST_SUITE_P(Table, AmbiguityDelayExpiryTest,
    ::testing::Values(AmbiguityDelayExpiryCase {"Nothing", QString(), false, {QStringLiteral("ab: ab")}},
        AmbiguityDelayExpiryCase {"AClick", QString(), true, {}},
        AmbiguityDelayExpiryCase {
            "AKeyThatReleasesIt", QStringLiteral("x"), false, {QStringLiteral("flushed ab: ab + x")}},
        AmbiguityDelayExpiryCase {"TheLongerAbbreviation", QStringLiteral("c"), false, {QStringLiteral("abc: abc")}},
        AmbiguityDelayExpiryCase {
            "AClickThenTheDelayedAbbreviationAgain", QStringLiteral(" ab"), true, {QStringLiteral("ab: ab")}, 2}),
    [](const auto &info) { return std::string(info.param.name); });

// The runaway pattern comes first, so it runs on every delimiter before the
// other one; it must neither stall typing nor stop the other patterns.
TEST_F(AbbreviationDetectorTest, ARunawayPatternIsAbandonedAndLaterPatternsStillMatch)
{
    createDetector({regex(QStringLiteral("(a+)+$"), TriggerMode::Delimiter),
        regex(QStringLiteral("#(\\w+)"), TriggerMode::Delimiter)});
    LogCapture log;

    type(QString(30, u'a') + QStringLiteral("b "));
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_TRUE(log.lines().join(u'\n').contains(QLatin1String("U_REGEX_TIME_OUT")));
    for (int i = 0; i < 5; ++i)
        type(QStringLiteral("#tag "));

    EXPECT_EQ(lines().size(), 5);
    EXPECT_EQ(lines().value(0), QStringLiteral("#(\\w+): #tag [tag] before  "));
}

TEST_F(AbbreviationDetectorTest, APatternThatDoesNotCompileIsTriedAndLoggedOnce)
{
    LogCapture log;
    createDetector({regex(QStringLiteral("(unclosed"), TriggerMode::Immediate)});
    ASSERT_TRUE(waitUntil([this] { return detector->regexCache().keys().size() == 1; }));

    type(QStringLiteral("abc def"));

    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(log.messages(QStringLiteral("RegularExpression")).size(), 1);
}

TEST_F(AbbreviationDetectorTest, TheStoresWarmUpFillsTheRegexCacheWithoutReplacingEntries)
{
    createDetector({regex(QStringLiteral("#(\\w+)"), TriggerMode::Delimiter),
        regex(QStringLiteral("x\\d"), TriggerMode::Immediate)});
    ASSERT_TRUE(waitUntil([this] { return detector->regexCache().keys().size() == 2; }))
        << "the store warms the patterns after loading";
    type(QStringLiteral("#tag "));

    EXPECT_EQ(lines(), QStringList {QStringLiteral("#(\\w+): #tag [tag] before  ")});
    store->replaceAllSnippets(store->snippets(), store->groups());
    // The warm-up has ended and its result has reached the main thread.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    const QList<RegexMatchCache::Key> keys = detector->regexCache().keys();
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys.last().pattern, QStringLiteral("#(\\w+)")) << "warming again leaves the order as it was";
}

} // namespace
