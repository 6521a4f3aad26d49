#include "ImportFixtures.h"
#include "TransferStoreFixture.h"

#include "transfer/ExportService.h"
#include "transfer/ImportLimits.h"
#include "transfer/ImportViewModel.h"
#include "transfer/VerbatixJsonImporter.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using SnippetFixtures::fixedTime;

namespace {

// A library with every content type, trigger mode and match type, groups
// three deep plus an empty one, and texts that the formats must escape:
// percent signs, braces, formula-like cells and trailing spaces.
struct Library
{
    QList<SnippetGroup> groups;
    QList<Snippet> snippets;
};

Snippet make(const QString &abbreviation, const QString &label, const QString &content,
    std::optional<QUuid> groupId = std::nullopt, ContentType type = ContentType::PlainText)
{
    Snippet s = SnippetFixtures::snippet(abbreviation, content);
    s.label = label;
    s.groupId = groupId;
    s.contentType = type;
    return s;
}

Library everyKind()
{
    SnippetGroup office = SnippetFixtures::group(u"Office"_s);
    office.defaultTriggerMode = TriggerMode::Immediate;
    office.defaultCaseSensitivity = CaseSensitivity::Sensitive;
    SnippetGroup letters = SnippetFixtures::group(u"Letters"_s, office.id);
    letters.sortOrder = 1;
    SnippetGroup formal = SnippetFixtures::group(u"Formal"_s, letters.id);
    formal.sortOrder = 2;
    formal.isEnabled = false;
    SnippetGroup empty = SnippetFixtures::group(u"Empty"_s);
    empty.sortOrder = 3;

    Snippet sign = make(u";sign "_s, u"Signature"_s,
        u"Regards,\n{{cursor}} {braces} }{ 100% printf(\"%d items\") %% {clipboard} [[x]] trailing  "_s, letters.id);
    sign.triggerMode = TriggerMode::Delimiter;
    Snippet sum = make(u"-sum"_s, u"=Label"_s, u"=SUM(A1:A3)"_s, office.id);
    sum.isEnabled = false;
    Snippet quoted = make(u"@at"_s, u"+Plus"_s, u"''=already quoted {{input:Rate %}}"_s, formal.id);
    quoted.triggerMode = TriggerMode::Manual;
    quoted.caseSensitivity = CaseSensitivity::Insensitive;
    Snippet markdown = make(u";md"_s, u"Notes"_s, u"# Title\n\n- {{date:yyyy}}"_s, office.id, ContentType::Markdown);
    Snippet code = make(u";code"_s, u"Loop"_s, u"for x in {1, 2} { print(x) }"_s, std::nullopt, ContentType::Code);
    code.codeLanguage = u"swift"_s;
    code.tags = {u"dev"_s, u"loops"_s};
    Snippet rich = make(u";rich"_s, u"Rich"_s, u"Bold text"_s, office.id, ContentType::RichText);
    rich.richTextData = QByteArray("{\\rtf1 {\\b Bold} text}");
    Snippet script = make(u";js"_s, u"Year"_s, u"return '%Y';"_s, office.id, ContentType::JavaScript);
    Snippet image = make(u";img"_s, u"Logo"_s, QString(), office.id, ContentType::Image);
    image.imageData = QByteArray("PNG bytes");
    image.imageFileName = u"logo.png"_s;
    Snippet regex = make(u"(\\d+)km"_s, u"Distance"_s, u"$1 kilometres"_s, letters.id);
    regex.matchType = AbbreviationMatchType::Regex;
    regex.appFilterMode = AppFilterMode::Blacklist;
    AppIdentifier terminal;
    terminal.bundleId = u"org.example.Terminal"_s;
    terminal.name = u"Terminal"_s;
    regex.filteredApps = {terminal};
    return {{office, letters, formal, empty}, {sign, sum, quoted, markdown, code, rich, script, image, regex}};
}

// The record as the library keeps it, without what an import renews.
Json comparable(const Snippet &snippet)
{
    Json json = snippet;
    for (const char *key : {"id", "groupId", "imageData", "imageFileName"})
        json.erase(key);
    return json;
}

class RoundTripTest : public TransferStoreTest
{
protected:
    // Writes the export as a file and imports it through `source` into the
    // store, which must take every snippet without a clash.
    void importThrough(SnippetImportSource source, const QByteArray &bytes, const QString &fileName)
    {
        const QString path = folder.filePath(fileName);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        ImportViewModel model(*store);
        model.setSelectedSource(source);
        model.startImport(path);
        // Generous: the largest export takes a while in a debug build.
        const std::chrono::minutes ceiling(5);
        ASSERT_TRUE(waitUntil([&] { return model.importResult().has_value() || model.showError(); }, ceiling));
        ASSERT_FALSE(model.showError()) << model.errorMessage().toStdString();
        model.performImport();
        ASSERT_TRUE(waitUntil([&] { return !model.isImporting(); }, ceiling));
        ASSERT_FALSE(model.showDuplicateResolution());
    }

    // The names from the top group down to the snippet's own.
    QString groupPath(const std::optional<QUuid> &groupId, const QList<SnippetGroup> &groups) const
    {
        QStringList names;
        for (std::optional<QUuid> at = groupId; at;) {
            const auto found = std::find_if(
                groups.cbegin(), groups.cend(), [&](const SnippetGroup &group) { return group.id == *at; });
            if (found == groups.cend())
                break;
            names.prepend(found->name);
            at = found->parentId;
        }
        return names.join(u" / "_s);
    }

    QTemporaryDir folder;
    const Library library = everyKind();
};

} // namespace

TEST_F(RoundTripTest, TheJsonExportComesBackAsTheSameLibrary)
{
    const auto written = ExportService::exportJSON(
        library.snippets, library.groups, [](const QUuid &) { return std::nullopt; }, fixedTime());
    importThrough(SnippetImportSource::VerbatixJSON, std::get<ExportOutput>(written).bytes, u"backup.json"_s);
    for (const auto &original : library.snippets) {
        SCOPED_TRACE(original.abbreviation.toStdString());
        const auto back = byAbbreviation(original.abbreviation);
        ASSERT_TRUE(back);
        EXPECT_EQ(comparable(*back), comparable(original));
        EXPECT_EQ(groupPath(back->groupId, store->groups()), groupPath(original.groupId, library.groups));
        EXPECT_EQ(files.readImage(back->id), original.imageData);
    }
    for (const auto &original : library.groups) {
        SCOPED_TRACE(original.name.toStdString());
        const auto back = groupNamed(original.name);
        ASSERT_TRUE(back);
        Json expected = original;
        Json actual = *back;
        for (Json *json : {&expected, &actual}) {
            json->erase("id");
            json->erase("parentId");
        }
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(groupPath(back->id, store->groups()), groupPath(original.id, library.groups));
    }
}

// The largest export the import's file limit takes, of the smallest records
// (the most values and records per byte), comes back whole: nothing the
// export writes within that limit is refused.
TEST_F(RoundTripTest, TheLargestJsonExportComesBackWhole)
{
    const auto exported = [](const QList<Snippet> &snippets) {
        return std::get<ExportOutput>(ExportService::exportJSON(
                                          snippets, {}, [](const QUuid &) { return std::nullopt; }, fixedTime()))
            .bytes;
    };
    // Numbers of one width, so that every record takes as many bytes.
    const auto numbered = [](qsizetype number) {
        return SnippetFixtures::snippet(u";s"_s + QString::number(number).rightJustified(7, u'0'), u"text"_s);
    };
    const qsizetype empty = exported({}).size();
    const qsizetype perRecord = exported({numbered(0), numbered(1)}).size() - exported({numbered(0)}).size();
    const qsizetype count = (ImportLimits::maxFileBytes - empty) / perRecord;
    QList<Snippet> snippets;
    snippets.reserve(count);
    for (qsizetype number = 0; number < count; ++number)
        snippets.append(numbered(number));
    const QByteArray bytes = exported(snippets);
    ASSERT_LE(bytes.size(), ImportLimits::maxFileBytes);
    ASSERT_GT(bytes.size(), ImportLimits::maxFileBytes - perRecord);

    const qsizetype before = store->snippets().size();
    importThrough(SnippetImportSource::VerbatixJSON, bytes, u"largest.json"_s);
    ASSERT_EQ(store->snippets().size(), before + count);
    QSet<QString> abbreviations;
    for (const Snippet &snippet : store->snippets())
        abbreviations.insert(snippet.abbreviation);
    for (const Snippet &original : std::as_const(snippets))
        ASSERT_TRUE(abbreviations.contains(original.abbreviation)) << original.abbreviation.toStdString();
    EXPECT_EQ(byAbbreviation(snippets.last().abbreviation)->content, u"text"_s);
}

TEST(VerbatixJsonImporterTest, ADamagedRecordCostsOnlyItselfAndOtherJsonIsRefused)
{
    const Snippet good = SnippetFixtures::snippet(u";ok"_s);
    Json document = VerbatixExport {1, fixedTime(), {}, {good}};
    document["snippets"].push_back(Json {{"abbreviation", ";broken"}});
    const ImportResult result = VerbatixJsonImporter::parse(QByteArray::fromStdString(document.dump()), u"b.json"_s);
    ASSERT_EQ(result.ungroupedSnippets.size(), 1);
    EXPECT_EQ(result.ungroupedSnippets[0].abbreviation, u";ok"_s);
    ASSERT_EQ(result.warnings.size(), 1);
    EXPECT_TRUE(result.warnings[0].startsWith(u"Snippet #2: could not be read ("_s))
        << result.warnings[0].toStdString();
    for (const QByteArray &other : {QByteArray("[]"), QByteArray(R"({"snippets": []})"), QByteArray("not json"),
             QByteArray(R"({"version": 1, "exportDate": "2025-01-31T09:00:00Z", "groups": [], "snippets": []})")}) {
        EXPECT_EQ(importFailure([&] { VerbatixJsonImporter::parse(other, u"o.json"_s); }),
            u"The file format is not recognized as a valid Verbatix export."_s)
            << other.toStdString();
    }
}

struct TextPath
{
    const char *name;
    SnippetImportSource source;
    ExportFormat format;
    const char *fileName;
};

void PrintTo(const TextPath &path, std::ostream *out)
{
    *out << path.name;
}

class TextRoundTripTest : public RoundTripTest, public ::testing::WithParamInterface<TextPath>
{ };

// What the text formats carry (abbreviation, label, content, enabled, the
// group) comes back unchanged through every path that reads them; the
// property list keeps the nesting too.
TEST_P(TextRoundTripTest, KeepsWhatTheFormatCarries)
{
    const TextPath &path = GetParam();
    const bool isPlist = path.format == ExportFormat::TextExpander;
    const auto written = isPlist ? ExportService::exportTextExpander(library.snippets, library.groups)
                                 : ExportService::exportCSV(library.snippets, library.groups);
    const ExportOutput &output = std::get<ExportOutput>(written);
    importThrough(path.source, output.bytes, QString::fromLatin1(path.fileName));
    const auto warnedAbout = [&](const Snippet &snippet) {
        return std::any_of(output.warnings.cbegin(), output.warnings.cend(),
            [&](const QString &warning) { return warning.contains(u'\'' + snippet.label + u'\''); });
    };
    for (const auto &original : library.snippets) {
        // Images have no text form; the property list marks rich text and
        // scripts in their labels.
        const bool marked = isPlist
            && (original.contentType == ContentType::RichText || original.contentType == ContentType::JavaScript);
        if (original.contentType == ContentType::Image || marked)
            continue;
        SCOPED_TRACE(original.abbreviation.toStdString());
        const auto back = byAbbreviation(original.abbreviation);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->label, original.label);
        EXPECT_EQ(back->content, original.content);
        EXPECT_EQ(back->isEnabled, original.isEnabled);
        // What the format cannot hold is named in the export's warnings.
        if (back->matchType != original.matchType) {
            EXPECT_TRUE(warnedAbout(original)) << output.warnings.join(u'\n').toStdString();
        }
        const QString nesting = groupPath(original.groupId, library.groups);
        if (original.groupId) {
            EXPECT_EQ(groupPath(back->groupId, store->groups()), isPlist ? nesting : nesting.section(u" / "_s, -1));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, TextRoundTripTest,
    ::testing::Values(
        TextPath {"CsvAsTextExpander", SnippetImportSource::TextExpander, ExportFormat::Csv, "export.csv"},
        TextPath {"CsvAsTypeIt4Me", SnippetImportSource::TypeIt4Me, ExportFormat::Csv, "export.csv"},
        TextPath {"CsvAsAText", SnippetImportSource::AText, ExportFormat::Csv, "export.csv"},
        TextPath {
            "TextExpanderPlist", SnippetImportSource::TextExpander, ExportFormat::TextExpander, "export.textexpander"}),
    [](const auto &info) { return std::string(info.param.name); });
