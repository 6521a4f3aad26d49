#include "expansion/SnippetCache.h"
#include "testsupport/QtPrinters.h"

#include "testsupport/SnippetFixtures.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <future>

using SnippetFixtures::fixedTime;
using SnippetFixtures::labels;
using SnippetFixtures::snippet;

namespace {

// The cache over a library kept here as the store keeps its own: each
// change reaches the library first, then the cache.
class SnippetCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_queue.setMaxThreadCount(1);
        cache->readRecordsFrom(m_lookup);
    }
    void TearDown() override { m_queue.waitForDone(); }

    void add(const Snippet &s)
    {
        m_library.insert(s.id, s);
        const std::lock_guard guard(cache->lock());
        cache->add(s);
    }
    void remove(const Snippet &s)
    {
        m_library.remove(s.id);
        const std::lock_guard guard(cache->lock());
        cache->remove(s);
    }
    void replace(const Snippet &filed, const Snippet &stored)
    {
        m_library.insert(stored.id, stored);
        cache->replace(&filed, &stored);
    }
    void rebuildNow(const QList<Snippet> &snippets)
    {
        holdInLibrary(snippets);
        cache->rebuildNow(snippets);
    }
    void scheduleRebuild(const QList<Snippet> &snippets)
    {
        holdInLibrary(snippets);
        cache->scheduleRebuild(snippets);
    }
    void holdInLibrary(const QList<Snippet> &snippets)
    {
        m_library.clear();
        for (const Snippet &s : snippets)
            m_library.insert(s.id, s);
    }
    // Holds the rebuild queue until the returned promise is fulfilled.
    std::promise<void> blockQueue()
    {
        std::promise<void> release;
        m_queue.start([gate = release.get_future().share()] { gate.wait(); });
        return release;
    }

    QThreadPool m_queue;
    QHash<QUuid, Snippet> m_library;
    const std::shared_ptr<const SnippetStoreIndex::RecordLookup> m_lookup
        = std::make_shared<const SnippetStoreIndex::RecordLookup>([this](const QUuid &id) {
              const auto record = m_library.constFind(id);
              return record == m_library.cend() ? nullptr : &*record;
          });
    std::shared_ptr<SnippetCache> cache = std::make_shared<SnippetCache>(&m_queue);
};

struct QualifyCase
{
    const char *name;
    Snippet snippet;
    bool indexed;
};

TEST_F(SnippetCacheTest, IndexesOnlyEnabledLiveSnippetsWithValidAbbreviations)
{
    Snippet disabled = snippet(";off");
    disabled.isEnabled = false;
    Snippet deleted = snippet(";gone");
    deleted.deletedAt = fixedTime();
    const QualifyCase cases[] = {
        {"plain", snippet(";ok"), true},
        {"disabled", disabled, false},
        {"deleted", deleted, false},
        {"spaces only", snippet(QStringLiteral("   ")), false},
        {"holds a tab", snippet(QStringLiteral(";a\tb")), false},
    };
    for (const QualifyCase &c : cases) {
        add(c.snippet);
        EXPECT_EQ(cache->exactMatches(c.snippet.abbreviation).size(), c.indexed ? 1 : 0) << c.name;
        const SnippetCacheTables built = SnippetCache::buildIndexes({c.snippet});
        EXPECT_EQ(built.abbreviationCache.size(), c.indexed ? 1 : 0) << c.name;
    }
}

TEST_F(SnippetCacheTest, KeysAreTheAbbreviationAsStoredUpToCanonicalEquivalence)
{
    add(snippet(QStringLiteral(" ;sig")));
    add(snippet(QStringLiteral(";caf\u00e9")));
    EXPECT_TRUE(cache->exactMatches(QStringLiteral(";sig")).isEmpty());
    EXPECT_EQ(cache->exactMatches(QStringLiteral(" ;sig")).size(), 1);
    EXPECT_EQ(cache->exactMatches(QStringLiteral(";cafe\u0301")).size(), 1);
}

struct SharedKeyCase
{
    const char *abbreviation;
    bool exactShared;
    bool lowercaseShared;
};

// A key is kept for every filed record: one equal to the abbreviation is the
// abbreviation's own text, not a copy of it.
TEST_F(SnippetCacheTest, KeysEqualToTheAbbreviationShareItsText)
{
    const SharedKeyCase cases[] = {
        {";sig", true, true},
        {";Sig", true, false},
        {";caf\u00e9", true, true},
        {";cafe\u0301", false, false},
    };
    for (const SharedKeyCase &c : cases) {
        const Snippet filed = snippet(QString::fromUtf8(c.abbreviation));
        const SnippetCacheTables built = SnippetCache::buildIndexes({filed});
        ASSERT_EQ(built.abbreviationCache.size(), 1) << c.abbreviation;
        ASSERT_EQ(built.lowercaseCache.size(), 1) << c.abbreviation;
        EXPECT_EQ(built.abbreviationCache.keyBegin()->isSharedWith(filed.abbreviation), c.exactShared)
            << c.abbreviation;
        EXPECT_EQ(built.lowercaseCache.keyBegin()->isSharedWith(filed.abbreviation), c.lowercaseShared)
            << c.abbreviation;
    }
}

struct LibraryChangeCase
{
    const char *name;
    // None: the record leaves the library.
    std::function<void(Snippet &)> change;
    bool found;
};

// The tables keep no records: a lookup reads the record from the library as
// it is now, and finds it only while it still belongs where it was filed,
// as when the library has changed and its new state is not filed yet.
TEST_F(SnippetCacheTest, LookupsReadTheLibraryAndFindOnlyRecordsThatStillBelong)
{
    const LibraryChangeCase cases[] = {
        {"content edited", [](Snippet &s) { s.content = QStringLiteral("Edited"); }, true},
        {"renamed", [](Snippet &s) { s.abbreviation = QStringLiteral(";other"); }, false},
        {"disabled", [](Snippet &s) { s.isEnabled = false; }, false},
        {"deleted", [](Snippet &s) { s.deletedAt = fixedTime(); }, false},
        {"made a regular expression", [](Snippet &s) { s.matchType = AbbreviationMatchType::Regex; }, false},
        {"gone from the library", nullptr, false},
    };
    for (const LibraryChangeCase &c : cases) {
        const Snippet filed = snippet(QStringLiteral(";sig"));
        rebuildNow({filed});
        if (c.change)
            c.change(m_library[filed.id]);
        else
            m_library.remove(filed.id);
        const QList<Snippet> exact = cache->exactMatches(QStringLiteral(";sig"));
        EXPECT_EQ(exact.size(), c.found ? 1 : 0) << c.name;
        if (c.found) {
            EXPECT_EQ(exact.value(0).content, QStringLiteral("Edited")) << c.name;
        }
        EXPECT_EQ(cache->caseInsensitiveMatches(QStringLiteral(";SIG")).size(), c.found ? 1 : 0) << c.name;
        EXPECT_EQ(cache->candidates(QStringLiteral(";s"), std::nullopt).size(), c.found ? 1 : 0) << c.name;
    }
}

TEST_F(SnippetCacheTest, BucketsListNewestModifiedFirstWhicheverWasFiledFirst)
{
    Snippet ten = snippet(";sig");
    ten.label = QStringLiteral("10:00");
    ten.modifiedAt = fixedTime(60);
    Snippet eleven = snippet(";sig");
    eleven.label = QStringLiteral("11:00");
    eleven.modifiedAt = fixedTime(120);
    Snippet alsoTen = snippet(";sig");
    alsoTen.label = QStringLiteral("10:00 later");
    alsoTen.modifiedAt = fixedTime(60);

    add(ten);
    add(eleven);
    add(alsoTen);
    const QStringList expected {"11:00", "10:00", "10:00 later"};
    EXPECT_EQ(labels(cache->exactMatches(QStringLiteral(";sig"))), expected);

    rebuildNow({ten, eleven, alsoTen});
    EXPECT_EQ(labels(cache->exactMatches(QStringLiteral(";sig"))), expected);
}

TEST_F(SnippetCacheTest, CaseVariantsShareOneLowercaseBucketAndCountHitsAndMisses)
{
    rebuildNow({snippet(QStringLiteral(";SIG")), snippet(QStringLiteral(";sig"))});
    const SnippetCacheTables tables = cache->tables();
    EXPECT_EQ(tables.abbreviationCache.size(), 2);
    ASSERT_EQ(tables.lowercaseCache.size(), 1);
    EXPECT_EQ(tables.lowercaseCache.value(QStringLiteral(";sig")).size(), 2);

    EXPECT_EQ(cache->caseInsensitiveMatches(QStringLiteral(";Sig")).size(), 2);
    EXPECT_TRUE(cache->caseInsensitiveMatches(QStringLiteral(";sig ")).isEmpty());
    EXPECT_EQ(cache->hitCount(), 1);
    EXPECT_EQ(cache->missCount(), 1);
}

TEST_F(SnippetCacheTest, CandidatesAreLongerAbbreviationsStartingWithTheText)
{
    add(snippet(QStringLiteral(";s")));
    add(snippet(QStringLiteral(";SIG")));
    add(snippet(QStringLiteral("e\u0301x"))); // é as e + combining accent
    EXPECT_EQ(labels(cache->candidates(QStringLiteral(";s"), std::nullopt)), QStringList {";SIG label"});
    EXPECT_TRUE(cache->candidates(QString(), std::nullopt).isEmpty());
    // "e" is not a whole character of "é", so it is no prefix of it.
    EXPECT_TRUE(cache->candidates(QStringLiteral("e"), std::nullopt).isEmpty());
    EXPECT_EQ(cache->candidates(QStringLiteral("\u00e9"), std::nullopt).size(), 1);
}

struct FilterCase
{
    AppFilterMode mode;
    std::optional<QString> bundleId;
    bool offered;
};

TEST_F(SnippetCacheTest, ApplicationFilterDecidesWhereCandidatesAndRegexSnippetsApply)
{
    const FilterCase cases[] = {
        {AppFilterMode::Whitelist, QStringLiteral("org.kde.kate"), true},
        {AppFilterMode::Whitelist, QStringLiteral("firefox"), false},
        {AppFilterMode::Whitelist, std::nullopt, false},
        {AppFilterMode::Blacklist, QStringLiteral("org.kde.kate"), false},
        {AppFilterMode::Blacklist, QStringLiteral("firefox"), true},
        {AppFilterMode::Blacklist, std::nullopt, true},
        {AppFilterMode::All, std::nullopt, true},
    };
    for (const FilterCase &c : cases) {
        Snippet fixed = snippet(QStringLiteral(";long"));
        fixed.appFilterMode = c.mode;
        fixed.filteredApps = {AppIdentifier {QStringLiteral("org.kde.kate"), QStringLiteral("Kate"), {}}};
        Snippet regex = fixed;
        regex.id = QUuid::createUuid();
        regex.abbreviation = QStringLiteral("\\d+x");
        regex.matchType = AbbreviationMatchType::Regex;
        rebuildNow({fixed, regex});
        EXPECT_EQ(cache->candidates(QStringLiteral(";l"), c.bundleId).size(), c.offered ? 1 : 0);
        EXPECT_EQ(cache->regexSnippets(c.bundleId).size(), c.offered ? 1 : 0);
    }
}

TEST_F(SnippetCacheTest, MaximumLengthFollowsRemovalsInCharacters)
{
    const Snippet family = snippet(QStringLiteral(";\U0001F468\u200D\U0001F469\u200D\U0001F467")); // 2 characters
    const Snippet longest = snippet(QStringLiteral(";longest"));
    const Snippet twin = snippet(QStringLiteral(";abc"));
    const Snippet other = snippet(QStringLiteral(";xyz"));
    for (const Snippet &s : {family, longest, twin, other})
        add(s);
    EXPECT_EQ(cache->maxAbbreviationLength(), 8);
    remove(longest);
    EXPECT_EQ(cache->maxAbbreviationLength(), 4);
    remove(twin);
    EXPECT_EQ(cache->maxAbbreviationLength(), 4);
    remove(other);
    EXPECT_EQ(cache->maxAbbreviationLength(), 2);
    remove(family);
    EXPECT_EQ(cache->maxAbbreviationLength(), 0);
    EXPECT_TRUE(cache->tables().abbreviationCache.isEmpty());
    EXPECT_TRUE(cache->tables().lowercaseCache.isEmpty());
}

struct EndingCase
{
    const char *name;
    QChar lastTyped;
    bool mayEnd;
};

// Typed text is only looked up where the last unit typed can end one of
// the keys, as typed or lower-cased; the same after a rebuild, and after
// the one snippet with that ending is removed.
TEST_F(SnippetCacheTest, OnlyTypedTextEndingAsAKeyCanFindIt)
{
    const Snippet upperCase = snippet(QStringLiteral(";NB"));
    // The Kelvin sign is "K" in its canonical form and "k" lower-cased.
    const Snippet kelvin = snippet(QStringLiteral("x\u212A"));
    const Snippet others[] = {snippet(QStringLiteral("caf\u00E9")), snippet(QStringLiteral(";sig"))};
    const EndingCase cases[] = {
        {"as stored", u'B', true},
        {"lower-cased", u'b', true},
        {"canonical form of a sign", u'K', true},
        {"lower case of a sign", u'k', true},
        {"ends nothing", u'z', false},
        {"upper case of nothing", u'Z', false},
        {"digit", u'7', false},
        {"combining mark", QChar(0x0301), true},
        {"the sign itself", QChar(0x212A), true},
    };
    for (const Snippet &s : {upperCase, kelvin, others[0], others[1]})
        add(s);
    for (const EndingCase &c : cases)
        EXPECT_EQ(cache->keysEndingIn(c.lastTyped).longest, c.mayEnd ? 4 : 0) << c.name;
    rebuildNow({upperCase, kelvin, others[0], others[1]});
    for (const EndingCase &c : cases)
        EXPECT_EQ(cache->keysEndingIn(c.lastTyped).longest, c.mayEnd ? 4 : 0) << "rebuilt: " << c.name;

    remove(upperCase);
    EXPECT_EQ(cache->keysEndingIn(u'b').longest, 0);
    EXPECT_EQ(cache->keysEndingIn(u'k').longest, 4);
    remove(kelvin);
    EXPECT_EQ(cache->keysEndingIn(u'k').longest, 0);
    EXPECT_EQ(cache->keysEndingIn(u'g').longest, 4);
}

struct LengthCase
{
    const char *name;
    QChar lastTyped;
    // The candidate lengths, in characters, at which it is looked up.
    std::vector<qsizetype> lengths;
};

// Typed text is looked up only at the lengths of the keys that end as it
// does, as typed or lower-cased: an all-ASCII key at its own length, any
// other key at every length; the same after a rebuild, here or in the
// background, and a length goes with the last key that has it.
TEST_F(SnippetCacheTest, TypedTextIsLookedUpAtTheLengthsOfTheKeysEndingAsItDoes)
{
    const Snippet shortKey = snippet(QStringLiteral("ab"));
    const Snippet longKey = snippet(QStringLiteral(";xyzAB"));
    const Snippet kelvin = snippet(QStringLiteral("x\u212A"));
    const Snippet accented = snippet(QStringLiteral("\u00E9d"));
    // Keeps the longest abbreviation as long when the others go.
    const Snippet longest = snippet(QStringLiteral(";longest"));
    const std::vector<qsizetype> all = {1, 2, 3, 4, 5, 6, 7, 8};
    const LengthCase cases[] = {
        {"as stored", u'B', {2, 6}},
        {"lower-cased", u'b', {2, 6}},
        {"canonical form of a sign", u'K', {2}},
        {"lower case of a sign", u'k', {2}},
        {"longest key", u't', {8}},
        {"key that is not all ASCII", u'd', all},
        {"ends nothing", u'z', {}},
        {"not ASCII", QChar(0x0301), all},
    };
    const auto lookedUpAt = [&](QChar lastTyped) {
        const SnippetCache::KeysEnding ending = cache->keysEndingIn(lastTyped);
        std::vector<qsizetype> lengths;
        for (qsizetype length = 1; length <= ending.longestLength(); ++length) {
            if (ending.mayHaveLength(length))
                lengths.push_back(length);
        }
        return lengths;
    };
    for (const Snippet &s : {shortKey, longKey, kelvin, accented, longest})
        add(s);
    for (const LengthCase &c : cases)
        EXPECT_EQ(lookedUpAt(c.lastTyped), c.lengths) << c.name;
    rebuildNow({shortKey, longKey, kelvin, accented, longest});
    for (const LengthCase &c : cases)
        EXPECT_EQ(lookedUpAt(c.lastTyped), c.lengths) << "rebuilt: " << c.name;
    rebuildNow({});
    EXPECT_EQ(lookedUpAt(u'b'), std::vector<qsizetype>()) << "emptied";
    scheduleRebuild({shortKey, longKey, kelvin, accented, longest});
    m_queue.waitForDone();
    for (const LengthCase &c : cases)
        EXPECT_EQ(lookedUpAt(c.lastTyped), c.lengths) << "rebuilt in the background: " << c.name;

    remove(longKey);
    EXPECT_EQ(lookedUpAt(u'B'), std::vector<qsizetype>({2}));
    remove(shortKey);
    EXPECT_EQ(lookedUpAt(u'b'), std::vector<qsizetype>());
    remove(accented);
    EXPECT_EQ(lookedUpAt(u'd'), std::vector<qsizetype>());
}

struct StartCase
{
    const char *name;
    QString firstCharacter;
    QChar lastTyped;
    bool mayStart;
};

// Typed text is looked up only where its first character, as typed or
// lower-cased, starts a key ending as it does; a first character of more
// than one unit, or not ASCII, may start any. The same after a rebuild, and
// a first character goes with the last key that starts with it.
TEST_F(SnippetCacheTest, TypedTextIsLookedUpOnlyWhereAKeyStartsAsItDoes)
{
    const Snippet upperCase = snippet(QStringLiteral("Qz"));
    const Snippet lowerCase = snippet(QStringLiteral("wy"));
    const Snippet accented = snippet(QStringLiteral("\u00E9d"));
    const Snippet other = snippet(QStringLiteral(";NB"));
    // Keeps keys ending in "z" when the one starting with "Q" goes.
    const Snippet sameEnd = snippet(QStringLiteral("kz"));
    const StartCase cases[] = {
        {"as stored", QStringLiteral("Q"), u'z', true},
        {"lower-cased", QStringLiteral("q"), u'Z', true},
        {"upper case of a lower-case start", QStringLiteral("W"), u'Y', true},
        {"starts nothing", QStringLiteral("a"), u'z', false},
        {"starts a key that ends otherwise", QStringLiteral(";"), u'z', false},
        {"letter of a key starting with a combined one", QStringLiteral("e"), u'd', false},
        {"decomposed", QStringLiteral("e\u0301"), u'd', true},
        {"not ASCII", QStringLiteral("\u00E9"), u'd', true},
        {"last not ASCII", QStringLiteral("a"), QChar(0x0301), true},
    };
    const auto checkAll = [&](const char *when) {
        for (const StartCase &c : cases)
            EXPECT_EQ(cache->keysEndingIn(c.lastTyped).mayStartWith(c.firstCharacter), c.mayStart) << when << c.name;
    };
    for (const Snippet &s : {upperCase, lowerCase, accented, other, sameEnd})
        add(s);
    checkAll("added: ");
    rebuildNow({upperCase, lowerCase, accented, other, sameEnd});
    checkAll("rebuilt: ");

    remove(upperCase);
    EXPECT_FALSE(cache->keysEndingIn(u'z').mayStartWith(u"q"));
    EXPECT_TRUE(cache->keysEndingIn(u'z').mayStartWith(u"K"));
}

struct TypedCandidateCase
{
    const char *name;
    QString typed;
    // How many snippets each lookup finds: as typed, case-insensitively.
    qsizetype exact;
    qsizetype caseInsensitive;
};

// Typed text is looked up by the keys of its candidates, whose first and
// last units may be told apart from every key's before either table is
// asked; a candidate that equals a key, as typed or lower-cased, is always
// found, also after a rebuild and after another key with the same ends is
// removed.
TEST_F(SnippetCacheTest, TypedCandidatesFindTheKeysTheyEqual)
{
    const Snippet upperCase = snippet(QStringLiteral("NB"));
    const Snippet kelvin = snippet(QStringLiteral("x\u212A"));
    const Snippet single = snippet(QStringLiteral("q"));
    const Snippet accented = snippet(QStringLiteral("caf\u00E9"));
    const Snippet sameEnds = snippet(QStringLiteral("nob"));
    const TypedCandidateCase cases[] = {
        {"as stored", QStringLiteral("NB"), 1, 1},
        {"lower-cased", QStringLiteral("nb"), 0, 1},
        {"mixed case", QStringLiteral("nB"), 0, 1},
        {"other key with the same ends", QStringLiteral("nob"), 1, 1},
        {"same ends, no key", QStringLiteral("nib"), 0, 0},
        {"lower case of a sign", QStringLiteral("xk"), 0, 1},
        {"upper case of a sign's lower case", QStringLiteral("XK"), 0, 1},
        {"one character", QStringLiteral("Q"), 0, 1},
        {"decomposed", QStringLiteral("cafe\u0301"), 1, 1},
        {"no key ends so", QStringLiteral("cafe"), 0, 0},
    };
    const auto lookUpAll = [&](const char *when) {
        for (const TypedCandidateCase &c : cases) {
            // Typed after other text, as the detector asks: the candidate is the end.
            const QString text = QStringLiteral("a ") + c.typed;
            const SnippetCacheTables::TypedKeys keys(text);
            const SnippetCache::CandidateMatches found = cache->matchesOfKeys(keys, 2);
            EXPECT_EQ(found.exact.size(), c.exact) << when << c.name;
            EXPECT_EQ(found.caseInsensitive.size(), c.caseInsensitive) << when << c.name;
        }
    };
    for (const Snippet &s : {upperCase, kelvin, single, accented, sameEnds})
        add(s);
    lookUpAll("added: ");
    rebuildNow({upperCase, kelvin, single, accented, sameEnds});
    lookUpAll("rebuilt: ");

    remove(sameEnds);
    const SnippetCacheTables::TypedKeys keys(QStringLiteral("nb"));
    EXPECT_EQ(cache->matchesOfKeys(keys, 0).caseInsensitive.size(), 1);
    remove(upperCase);
    EXPECT_TRUE(cache->matchesOfKeys(keys, 0).caseInsensitive.isEmpty());
}

TEST_F(SnippetCacheTest, GroupBucketsFollowAddsAndRemoves)
{
    const QUuid groupId = QUuid::createUuid();
    Snippet member = snippet(QStringLiteral(";m"));
    member.groupId = groupId;
    Snippet regex = snippet(QStringLiteral("a+"));
    regex.matchType = AbbreviationMatchType::Regex;
    regex.groupId = groupId;
    rebuildNow({member, regex});
    EXPECT_EQ(cache->tables().groupCache.value(groupId).size(), 2);
    remove(member);
    remove(regex);
    EXPECT_FALSE(cache->tables().groupCache.contains(groupId));
    EXPECT_TRUE(cache->tables().regexSnippets.isEmpty());
}

TEST_F(SnippetCacheTest, RegexBucketIsRememberedUntilRegexSnippetsOrTablesChange)
{
    Snippet first = snippet(QStringLiteral("a+"));
    first.matchType = AbbreviationMatchType::Regex;
    Snippet second = snippet(QStringLiteral("b+"));
    second.matchType = AbbreviationMatchType::Regex;
    EXPECT_FALSE(cache->hasRegexSnippets());
    add(first);
    EXPECT_EQ(cache->regexSnippets(std::nullopt).size(), 1);
    EXPECT_EQ(cache->regexSnippets(std::nullopt).size(), 1);
    EXPECT_TRUE(cache->hasRegexSnippets());
    add(second);
    EXPECT_EQ(cache->regexSnippets(std::nullopt).size(), 2);
    remove(first);
    EXPECT_EQ(labels(cache->regexSnippets(std::nullopt)), QStringList {"b+ label"});
    EXPECT_TRUE(cache->hasRegexSnippets());
    remove(second);
    EXPECT_FALSE(cache->hasRegexSnippets());
    rebuildNow({second});
    EXPECT_TRUE(cache->hasRegexSnippets());
    rebuildNow({});
    EXPECT_TRUE(cache->regexSnippets(std::nullopt).isEmpty());
    EXPECT_FALSE(cache->hasRegexSnippets());
}

TEST_F(SnippetCacheTest, OnlyTheLatestRebuildInstalls)
{
    std::promise<void> release = blockQueue();
    scheduleRebuild({snippet(QStringLiteral(";first"))});
    scheduleRebuild({snippet(QStringLiteral(";second"))});
    release.set_value();
    m_queue.waitForDone();
    EXPECT_TRUE(cache->exactMatches(QStringLiteral(";first")).isEmpty());
    EXPECT_EQ(cache->exactMatches(QStringLiteral(";second")).size(), 1);

    // A synchronous rebuild made while a scheduled one is pending wins.
    release = blockQueue();
    scheduleRebuild({snippet(QStringLiteral(";scheduled"))});
    rebuildNow({snippet(QStringLiteral(";now"))});
    release.set_value();
    m_queue.waitForDone();
    EXPECT_TRUE(cache->exactMatches(QStringLiteral(";scheduled")).isEmpty());
    EXPECT_EQ(cache->exactMatches(QStringLiteral(";now")).size(), 1);
}

TEST_F(SnippetCacheTest, EditsMadeWhileARebuildRunsSurviveItsInstall)
{
    const Snippet kept = snippet(QStringLiteral(";kept"));
    const Snippet deleted = snippet(QStringLiteral(";deleted"));
    Snippet edited = snippet(QStringLiteral(";before"));
    rebuildNow({kept, deleted, edited});

    std::promise<void> release = blockQueue();
    scheduleRebuild({kept, deleted, edited});
    const Snippet added = snippet(QStringLiteral(";added"));
    add(added);
    remove(deleted);
    Snippet renamed = edited;
    renamed.abbreviation = QStringLiteral(";after");
    replace(edited, renamed);
    release.set_value();
    m_queue.waitForDone();

    EXPECT_EQ(cache->exactMatches(QStringLiteral(";kept")).size(), 1);
    EXPECT_EQ(cache->exactMatches(QStringLiteral(";added")).size(), 1);
    EXPECT_TRUE(cache->exactMatches(QStringLiteral(";deleted")).isEmpty());
    EXPECT_TRUE(cache->exactMatches(QStringLiteral(";before")).isEmpty());
    EXPECT_EQ(cache->exactMatches(QStringLiteral(";after")).size(), 1);
    EXPECT_EQ(cache->maxAbbreviationLength(), 6); // ";deleted" no longer counts
}

TEST_F(SnippetCacheTest, ARebuildOutlivingItsCacheDoesNothing)
{
    std::promise<void> release = blockQueue();
    scheduleRebuild({snippet(QStringLiteral(";x"))});
    const std::weak_ptr<SnippetCache> released = cache;
    cache.reset();
    // The queued rebuild holds no share of the cache, so it goes at once;
    // the rebuild then runs to its end without reaching it.
    EXPECT_TRUE(released.expired());
    release.set_value();
    m_queue.waitForDone();
}

} // namespace
