#include "ImportFixtures.h"

#include "testsupport/SnippetFixtures.h"
#include "transfer/ATextImporter.h"
#include "transfer/ExportService.h"
#include "transfer/PropertyListReader.h"
#include "transfer/TEMacroConverter.h"
#include "transfer/TextExpanderImporter.h"
#include "transfer/VerbatixToTEMacroConverter.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using SnippetFixtures::snippet;

namespace {

const ExportOutput &output(const ExportOutcome &outcome)
{
    static const ExportOutput none;
    const auto *found = std::get_if<ExportOutput>(&outcome);
    EXPECT_TRUE(found);
    return found ? *found : none;
}

Snippet typed(const QString &abbreviation, ContentType type, const QString &label = {})
{
    Snippet s = snippet(abbreviation);
    s.contentType = type;
    s.label = label;
    return s;
}

const ExportService::ImageReader noImages = [](const QUuid &) { return std::optional<QByteArray>(); };

} // namespace

TEST(ExportServiceTest, AnEmptyLibraryGivesEmptyFilesWithoutWarnings)
{
    const auto json = output(ExportService::exportJSON({}, {}, noImages, SnippetFixtures::fixedTime()));
    const Json document = JsonText::parse(json.bytes);
    EXPECT_EQ(document.at("groups"), Json::array());
    EXPECT_EQ(document.at("snippets"), Json::array());
    EXPECT_EQ(document.at("version"), 1);
    EXPECT_EQ(output(ExportService::exportCSV({}, {})).bytes, "Abbreviation,Label,Content,Group,Enabled,Tags\n");
    const auto plist = output(ExportService::exportTextExpander({}, {}));
    const auto root = std::get<PropertyList>(PropertyListReader::read(plist.bytes));
    EXPECT_TRUE(root.dictionary()->value(u"snippetGroups")->array()->empty());
    EXPECT_TRUE(json.warnings.isEmpty() && plist.warnings.isEmpty());
    EXPECT_EQ(ExportService::defaultFileName(ExportFormat::TextExpander, QDate(2026, 12, 10)),
        u"Verbatix Export 2026-12-10.textexpander"_s);
}

TEST(ExportServiceTest, TheJsonExportReadsBackAsTheLibraryWithImageBytes)
{
    SnippetGroup group = SnippetFixtures::group(u"Work"_s);
    Snippet text = snippet(u";sig"_s, u"Regards\n{{cursor}}"_s);
    text.groupId = group.id;
    Snippet picture = typed(u";pic"_s, ContentType::Image);
    Snippet lost = typed(u";lost"_s, ContentType::Image);
    const auto json = output(ExportService::exportJSON(
        {text, picture, lost}, {group},
        [&](const QUuid &id) { return id == picture.id ? std::optional<QByteArray>("PNG") : std::nullopt; },
        SnippetFixtures::fixedTime()));
    const auto document = JsonText::parse(json.bytes).get<VerbatixExport>();
    EXPECT_EQ(document.exportDate, SnippetFixtures::fixedTime());
    ASSERT_EQ(document.snippets.size(), 3);
    EXPECT_EQ(document.snippets[0].content, text.content);
    EXPECT_EQ(document.snippets[0].groupId, group.id);
    EXPECT_EQ(document.snippets[1].imageData, QByteArray("PNG"));
    EXPECT_FALSE(document.snippets[2].imageData);
    EXPECT_EQ(document.groups.first().name, u"Work"_s);
    EXPECT_EQ(json.warnings,
        QStringList {u"1 image snippets exported without bytes \u2014 sidecar files missing from disk. "
                     u"Re-importing this backup will produce empty image snippets."_s});
}

TEST(ExportServiceTest, TheCsvExportSurvivesAnATextImport)
{
    SnippetGroup group = SnippetFixtures::group(u"Work, Home"_s);
    Snippet tricky = snippet(u";a"_s, u"one, \"two\"\r\nthree\rfour\nfive"_s);
    tricky.label = u"Label, \"quoted\""_s;
    tricky.groupId = group.id;
    tricky.isEnabled = false;
    const auto csv = output(ExportService::exportCSV({tricky, snippet(u";b"_s, u"plain"_s)}, {group}));
    const ImportResult result = ATextImporter::parseCSV(csv.bytes, u"export.csv"_s);
    ASSERT_EQ(result.groups.size(), 1);
    EXPECT_EQ(result.groups[0].name, u"Work, Home"_s);
    const ImportedSnippet &read = result.groups[0].snippets.first();
    EXPECT_EQ(read.abbreviation, u";a"_s);
    EXPECT_EQ(read.label, tricky.label);
    EXPECT_EQ(read.content, tricky.content);
    EXPECT_EQ(result.ungroupedSnippets.first().content, u"plain"_s);
    EXPECT_TRUE(csv.bytes.contains(",false,"));
}

TEST(ExportServiceTest, TheCsvExportNamesUpToThreeSkippedImagesAndCountsMore)
{
    QList<Snippet> three {typed(u";1"_s, ContentType::Image, u"One"_s), typed(u";2"_s, ContentType::Image),
        typed(u";3"_s, ContentType::Image)};
    const auto named = output(ExportService::exportCSV(three, {}));
    ASSERT_EQ(named.warnings.size(), 3);
    EXPECT_EQ(named.warnings[0],
        u"Skipped image snippet 'One' \u2014 CSV cannot represent image data. Use JSON export to round-trip images."_s);
    EXPECT_TRUE(named.warnings[1].startsWith(u"Skipped image snippet ';2'"_s));
    three.append(typed(u";4"_s, ContentType::Image));
    EXPECT_EQ(output(ExportService::exportCSV(three, {})).warnings,
        QStringList {
            u"Skipped 4 image snippets \u2014 CSV cannot represent image data. Use JSON export to round-trip images."_s});
}

TEST(ExportServiceTest, TheTextExpanderExportReadsBackThroughTheImporter)
{
    SnippetGroup work = SnippetFixtures::group(u"Work"_s);
    SnippetGroup mail = SnippetFixtures::group(u"Mail"_s, work.id);
    SnippetGroup loopA = SnippetFixtures::group(u"Loop A"_s);
    SnippetGroup loopB = SnippetFixtures::group(u"Loop B"_s, loopA.id);
    loopA.parentId = loopB.id;
    Snippet sig = snippet(u";sig"_s, u"Hi {{input:name=Who:default=Ann}}{{cursor}}"_s);
    sig.groupId = work.id;
    sig.label = u"Signature"_s;
    Snippet off = snippet(u";off"_s, u"bell\u0007"_s);
    off.groupId = mail.id;
    off.isEnabled = false;
    Snippet script = typed(u";js"_s, ContentType::JavaScript);
    script.groupId = loopB.id;
    Snippet stray = snippet(u";stray"_s);
    stray.groupId = QUuid::createUuid();

    const auto plist = output(ExportService::exportTextExpander(
        {sig, off, script, stray, typed(u";img"_s, ContentType::Image)}, {work, mail, loopA, loopB}));
    EXPECT_EQ(plist.warnings,
        (QStringList {u"Group 'Loop A' had a cyclic hierarchy and was exported at the top level."_s,
            u"1 snippets referenced missing groups and were exported under 'Imported from Verbatix'."_s,
            u"1 image snippets skipped \u2014 TextExpander format does not support image content."_s,
            u"1 JavaScript snippets exported as source comments \u2014 TextExpander cannot execute Verbatix JS."_s,
            u"1 characters that an XML property list cannot hold were left out."_s}));
    const auto parsed = PropertyListReader::read(plist.bytes);
    ASSERT_TRUE(std::holds_alternative<PropertyList>(parsed));
    const ImportResult back = TextExpanderImporter::parsePropertyList(std::get<PropertyList>(parsed));
    QStringList lines;
    for (const auto &group : back.groups) {
        lines.append(group.name + (group.parentName ? u" in "_s + *group.parentName : QString()));
        for (const auto &s : group.snippets)
            lines.append(u"  "_s + s.abbreviation + u" | "_s + s.label.value_or(u"-"_s) + u" | "_s + s.content
                + (s.isEnabled ? u""_s : u" | off"_s));
    }
    EXPECT_EQ(lines,
        (QStringList {u"Work"_s, u"  ;sig | Signature | Hi {{input:name=Who:default=Ann}}{{cursor}}"_s,
            u"Mail in Work"_s, u"  ;off | ;off label | bell | off"_s, u"Loop A"_s, u"Loop B in Loop A"_s,
            u"  ;js |  [JavaScript source preserved] | /* Verbatix JS \u2014 not executable in "
            u"TextExpander */\ncontent"_s,
            u"Imported from Verbatix"_s, u"  ;stray | ;stray label | content"_s}));
}

TEST(VerbatixToTEMacroConverterTest, WritesTextExpanderCodes)
{
    const struct
    {
        QString input;
        QString expected;
    } cases[] = {
        {u"{{date:MMMM d, yyyy}}"_s, u"%@strftime{%B %e, %Y}"_s},
        {u"{{date:yyyy-MM-dd}} and {{time:h:mm a}}"_s, u"%@strftime{%Y-%m-%d} and %@strftime{%1I:%M %p}"_s},
        {u"{{date:d 'de' MMMM}} {{date:HH'h' '100%'}}"_s, u"%@strftime{%e de %B} %@strftime{%Hh 100%%}"_s},
        {u"{{date}} {{now}} {{date+7d:yyyy}}"_s, u"%D %D %T {{date+7d:yyyy}}"_s},
        {u"{{input:name=Time:default=10\\:30}}"_s, u"%filltext:name=Time:default=10\\:30%"_s},
        {u"{{input:50%}}"_s, u"%fill:50\\%%"_s},
        {u"{{select:name=Size:options=S,M,L:default=L}}"_s, u"%fillpopup:Size:L:S:M%"_s},
        {u"{{textarea}} e\u0301{{input}}"_s, u"%fillarea:Text% e\u0301%fill:Input%"_s},
        {u"{{key:tab}} {{key:space}} {{selected}} 100%"_s, u"%key:tab% {{key:space}} {{selected}} 100%%"_s},
    };
    for (const auto &each : cases)
        EXPECT_EQ(VerbatixToTEMacroConverter::convert(each.input), each.expected) << each.input.toStdString();
}

TEST(VerbatixToTEMacroConverterTest, LiteralPercentSignsComeBackThroughTheTextExpanderImport)
{
    for (const QString &content : {u"printf(\"%d items\")"_s, u"100% sure, 50%% off"_s, u"%|%clipboard%key:tab%"_s,
             u"{{date:yyyy}}% {{cursor}}%"_s, u"{{input:Rate %}} at %Y"_s, u"{{key:tab}}%d"_s}) {
        const QString written = VerbatixToTEMacroConverter::convert(content);
        EXPECT_EQ(TEMacroConverter::convert(written), content) << written.toStdString();
    }
}
