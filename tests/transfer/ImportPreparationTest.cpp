#include "ImportFixtures.h"

#include "testsupport/SnippetFixtures.h"
#include "transfer/ImportPreparation.h"

#include <QFuture>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

PreparedImport prepared(const ImportResult &result, const LibrarySnapshot &library)
{
    QPromise<PreparedImport> promise;
    QFuture<PreparedImport> future = promise.future();
    promise.start();
    ImportPreparation::prepare(
        promise, result, [](const ImportedSnippet &) { return std::nullopt; }, SnippetFixtures::fixedTime(), library);
    promise.finish();
    return future.takeResult();
}

PreparedImport prepared(const QList<ImportedSnippet> &snippets, const LibrarySnapshot &library = {})
{
    ImportResult result;
    result.ungroupedSnippets = snippets;
    return prepared(result, library);
}

ImportedSnippet imported(const QString &abbreviation, const QString &content)
{
    return ImportedSnippet {QUuid::createUuid(), abbreviation, content, std::nullopt, std::nullopt, true};
}

QString described(const Snippet &snippet)
{
    return snippet.abbreviation + u'=' + snippet.content;
}

// What the library gets, each as "abbreviation=content", and each clash as
// "imported <- the snippet it clashes with".
struct Outcome
{
    QStringList kept;
    QStringList clashes;

    bool operator==(const Outcome &) const = default;
};

// The first few of each list, for a large import's failure.
void PrintTo(const Outcome &outcome, std::ostream *out)
{
    const auto start = [](const QStringList &list) {
        return list.mid(0, 12).join(u", "_s).toStdString() + (list.size() > 12 ? ", ..." : "") + " ("
            + std::to_string(list.size()) + ")";
    };
    *out << "kept: " << start(outcome.kept) << "; clashes: " << start(outcome.clashes);
}

Outcome outcomeOf(const PreparedImport &prepared)
{
    Outcome outcome;
    for (const Snippet &snippet : prepared.snippets)
        outcome.kept.append(described(snippet));
    for (const DuplicateConflict &conflict : prepared.conflicts)
        outcome.clashes.append(described(conflict.importedSnippet) + u" <- "_s + described(conflict.existingSnippet));
    return outcome;
}

} // namespace

// The first snippet of an abbreviation is kept, in its place; each later one
// clashes with that first one, a live library snippet coming before all.
TEST(ImportPreparationTest, KeepsTheFirstOfEachAbbreviationInOrderAndSetsTheRestAside)
{
    Snippet deleted = SnippetFixtures::snippet(u";gone"_s, u"deleted"_s);
    deleted.deletedAt = SnippetFixtures::fixedTime();
    const LibrarySnapshot library {{}, {SnippetFixtures::snippet(u";sig"_s, u"old"_s), deleted}};
    const struct
    {
        QList<ImportedSnippet> snippets;
        Outcome expected;
    } cases[] = {
        {{imported(u";a"_s, u"1"_s), imported(u";A"_s, u"2"_s), imported(u" ;a "_s, u"3"_s), imported(u";b"_s, u"4"_s)},
            {{u";a=1"_s, u";b=4"_s}, {u";A=2 <- ;a=1"_s, u" ;a =3 <- ;a=1"_s}}},
        {{imported(u";SIG"_s, u"1"_s), imported(u";gone"_s, u"2"_s)}, {{u";gone=2"_s}, {u";SIG=1 <- ;sig=old"_s}}},
        {{imported(u""_s, u"1"_s), imported(u"a\tb"_s, u"2"_s), imported(u";c"_s, u"3"_s), imported(u";c"_s, u"4"_s)},
            {{u";c=3"_s}, {u";c=4 <- ;c=3"_s}}},
        {{imported(u";x"_s, u"1"_s), imported(u";x"_s, u"2"_s), imported(u";y"_s, u"3"_s), imported(u";y"_s, u"4"_s),
             imported(u";z"_s, u"5"_s)},
            {{u";x=1"_s, u";y=3"_s, u";z=5"_s}, {u";x=2 <- ;x=1"_s, u";y=4 <- ;y=3"_s}}},
    };
    for (const auto &[snippets, expected] : cases)
        EXPECT_EQ(outcomeOf(prepared(snippets, library)), expected);
}

// An import of several blocks, with clashes reaching back across them and
// invalid abbreviations between.
TEST(ImportPreparationTest, ALargeImportKeepsAndSetsAsideTheSameAcrossBlocks)
{
    const qsizetype count = 2 * BlockList<Snippet>::blockLength + 100;
    QStringList abbreviations;
    QList<ImportedSnippet> snippets;
    Outcome expected;
    QHash<QString, QString> firstByAbbreviation;
    for (qsizetype row = 0; row < count; ++row) {
        // Every third repeats an earlier row, often from an earlier block.
        const QString abbreviation = row % 3 == 2 ? abbreviations[row / 3]
            : row % 1000 == 1                     ? QString()
                                                  : u";r"_s + QString::number(row);
        const QString content = QString::number(row);
        abbreviations.append(abbreviation);
        snippets.append(imported(abbreviation, content));
        if (abbreviation.isEmpty())
            continue;
        const QString described = abbreviation + u'=' + content;
        if (const auto first = firstByAbbreviation.constFind(abbreviation); first != firstByAbbreviation.cend()) {
            expected.clashes.append(described + u" <- "_s + *first);
        } else {
            firstByAbbreviation.insert(abbreviation, described);
            expected.kept.append(described);
        }
    }
    EXPECT_EQ(outcomeOf(prepared(snippets)), expected);
}

// The groups that the kept snippets are in, a merged group under the
// library group's id; a group whose snippets all clash is not among them.
TEST(ImportPreparationTest, TellsTheGroupsThatTheKeptSnippetsAreIn)
{
    const SnippetGroup work = SnippetFixtures::group(u"Work"_s);
    const LibrarySnapshot library {{work}, {SnippetFixtures::snippet(u";sig"_s, u"old"_s)}};
    ImportResult result;
    for (const auto &[name, abbreviation] :
        {std::pair(u"Work"_s, u";w"_s), std::pair(u"Home"_s, u";h"_s), std::pair(u"Clashing"_s, u";SIG"_s)}) {
        ImportedGroup group;
        group.name = name;
        group.snippets = {imported(abbreviation, u"text"_s)};
        result.groups.append(group);
    }

    const PreparedImport outcome = prepared(result, library);
    ASSERT_EQ(outcome.snippets.size(), 2);
    const auto home = std::find_if(outcome.groups.cbegin(), outcome.groups.cend(),
        [](const SnippetGroup &group) { return group.name == u"Home"_s; });
    ASSERT_NE(home, outcome.groups.cend());
    EXPECT_EQ(outcome.groupsInUse, (QSet<QUuid> {work.id, home->id}));
}
