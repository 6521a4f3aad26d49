#include "ImportFixtures.h"
#include "ImportOutcomeText.h"

#include "transfer/ATextImporter.h"
#include "transfer/AlfredImporter.h"
#include "transfer/EspansoImporter.h"
#include "transfer/RaycastImporter.h"
#include "transfer/TextExpanderImporter.h"
#include "transfer/TypeIt4MeImporter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

struct ImporterCase
{
    const char *fixture;
    std::function<ImportOutcome(const QString &)> importer;
    QStringList expected;
};

void PrintTo(const ImporterCase &each, std::ostream *out)
{
    *out << each.fixture;
}

class ImporterTest : public ::testing::TestWithParam<ImporterCase>
{ };

} // namespace

TEST_P(ImporterTest, ReadsTheFixtureAsExpected)
{
    const auto &each = GetParam();
    const QStringList actual = outcomeLines(each.importer(importFixture(QString::fromUtf8(each.fixture))));
    EXPECT_EQ(actual, each.expected) << "\n" << actual.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ImporterTest,
    ::testing::ValuesIn(std::vector<ImporterCase> {
        {"textexpander/library.xml", TextExpanderImporter::importSnippets,
            {u"group Work"_s, u"  ;sig | Signature | Best regards,{{cursor}} | on"_s,
                u"  :date: | (none) | Today is {{date:dd 'de' MMMM}} | off"_s, u"group Mail in Work"_s,
                u"  ;hi | (none) | Dear {{input:name=Name:default=Ann}}, | on"_s, u"group Imported Group"_s,
                u"warning: Could not parse snippet in group 'Work'"_s, u"source: textExpanderPlist library.xml"_s}},
        {"textexpander/library.textexpander", TextExpanderImporter::importSnippets,
            {u"group Work"_s, u"  ;sig | Signature | Best regards,{{cursor}} | on"_s,
                u"  :date: | (none) | Today is {{date:dd 'de' MMMM}} | off"_s, u"group Mail in Work"_s,
                u"  ;hi | (none) | Dear {{input:name=Name:default=Ann}}, | on"_s, u"group Imported Group"_s,
                u"warning: Could not parse snippet in group 'Work'"_s,
                u"source: textExpanderPlist library.textexpander"_s}},
        // Rich text and a picture, their data wrapped in indented lines.
        {"textexpander/rich.xml", TextExpanderImporter::importSnippets,
            {u"group Formatted"_s, u"  ;bold | Bold greeting | Hello there, friend. | on"_s,
                u"  ;logo | Logo | Logo | on"_s, u"  ;tiny | (none) | tiny | on"_s,
                u"warning: Snippet ';bold' is formatted text in TextExpander; it was imported as plain text, without "
                "its formatting or pictures"_s,
                u"warning: Snippet ';logo' is formatted text in TextExpander; it was imported as plain text, without "
                "its formatting or pictures"_s,
                u"warning: Snippet ';tiny' is formatted text in TextExpander; it was imported as plain text, without "
                "its formatting or pictures"_s,
                u"source: textExpanderPlist rich.xml"_s}},
        {"textexpander/snippets.csv", TextExpanderImporter::importSnippets,
            {u"ungrouped"_s, u"  ;addr | Address | 1 Main St, Springfield | on"_s,
                u"  ;clip | (none) | {{clipboard}} and {{key:tab}} | on"_s,
                u"error: Line 3: Invalid format, expected at least 2 columns"_s,
                u"warning: Line 4: Skipped snippet with empty abbreviation"_s,
                u"warning: Line 5: Skipped snippet with invalid abbreviation"_s,
                u"source: textExpanderCSV snippets.csv"_s}},
        {"textexpander/Settings.textexpandersettings", TextExpanderImporter::importSnippets,
            {u"group Group A"_s, u"  ;A | (none) | Text A | on"_s, u"group Group B"_s, u"  ;B | (none) | Text B | on"_s,
                u"warning: group_A.xml: Could not parse snippet in group 'Group A'"_s,
                u"warning: group_B.xml: Could not parse snippet in group 'Group B'"_s,
                u"warning: group_C.xml: not a valid TextExpander plist"_s,
                u"source: textExpanderPlist Settings.textexpandersettings"_s}},
        {"textexpander/Sets.textexpandersettings", TextExpanderImporter::importSnippets,
            {u"group Greek"_s, u"  ;al | alpha | α | on"_s, u"  ;pct | (none) | 100% on {{date:yyyy}} | on"_s,
                u"group Units"_s, u"  ;deg | (none) | ° | on"_s,
                u"source: textExpanderPlist Sets.textexpandersettings"_s}},
        {"textexpander/Sets.textexpandersettings/group_Greek_0A1B.xml", TextExpanderImporter::importSnippets,
            {u"group Greek"_s, u"  ;al | alpha | α | on"_s, u"  ;pct | (none) | 100% on {{date:yyyy}} | on"_s,
                u"source: textExpanderPlist group_Greek_0A1B.xml"_s}},
        {"textexpander/notes.txt", TextExpanderImporter::importSnippets,
            {u"refused: The file format is not recognized as a valid TextExpander export."_s}},
        {"textexpander/entities.xml", TextExpanderImporter::importSnippets,
            {u"refused: Parse error: 'entities.xml' was not read: it declares XML entities."_s}},
        {"textexpander/missing.xml", TextExpanderImporter::importSnippets,
            {u"refused: The import file could not be found."_s}},
        {"typeit4me/Library.typeit4me.txt", TypeIt4MeImporter::importSnippets,
            {u"ungrouped"_s, u"  ;sig | (none) | Best regards\nAnn | on"_s,
                u"  ;dt | (none) | {{date:MM/dd/yyyy}} at {{time}} | on"_s,
                u"  ;pop | (none) | {{select:S,M\\,L}}\n | on"_s,
                u"warning: Block 3: Skipped malformed snippet with no tab separator"_s,
                u"warning: Block 4: Skipped snippet with empty abbreviation"_s,
                u"source: typeIt4MeText Library.typeit4me.txt"_s}},
        {"typeit4me/macroman.txt", TypeIt4MeImporter::importSnippets,
            {u"ungrouped"_s, u"  ;cafe | (none) | Café crème | on"_s, u"  ;naïve | (none) | naïve - done\n | on"_s,
                u"warning: The file is not UTF-8 text, so it was read as Mac OS Roman: check its accented letters "
                u"and symbols."_s,
                u"source: typeIt4MeText macroman.txt"_s}},
        {"typeit4me/sets.plist", TypeIt4MeImporter::importSnippets,
            {u"group Imported Set"_s, u"  ;a | Alpha | Alpha {{date}} | on"_s, u"  ;b | (none) | Beta | off"_s,
                u"warning: Could not parse snippet in set 'Broken'"_s, u"source: typeIt4MePlist sets.plist"_s}},
        {"alfred/Work Snippets", RaycastImporter::importSnippets,
            {u"refused: The file \u201CWork Snippets\u201D could not be read: file to open is a directory"_s}},
        {"raycast/snippets.json", RaycastImporter::importSnippets,
            {u"group Work"_s, u"  ;sig | Signature | Best regards | on"_s,
                u"  ;meet | ;meet | Meeting at {{date+1d:HH:mm}} | on"_s, u"ungrouped"_s,
                u"  ;;weekly-report | Weekly Report | Report for {{input:Week:this week}} | off"_s,
                u"  ;up | ;up | {{clipboard}} | on"_s,
                u"warning: Item #3: 'Weekly Report' has no keyword, so it was imported disabled with the placeholder abbreviation ';;weekly-report'. Give it an abbreviation and enable it to use it."_s,
                u"warning: Item #4: Skipped snippet with invalid or empty keyword ''"_s,
                u"warning: Item #5: Missing snippet text"_s,
                u"warning: Item #6: Skipped snippet with invalid or empty keyword 'a\tb'"_s,
                u"source: raycastJSON snippets.json"_s}},
        {"espanso/match.yml", EspansoImporter::importSnippets,
            {u"group Espanso (match)"_s, u"  :sig | :sig | Best regards,\n{{cursor}} | on"_s,
                u"  :hello | Greeting | Hello {{input:name}},\ntoday is {{today}}\n | on"_s,
                u"  :hi | Greeting | Hello {{input:name}},\ntoday is {{today}}\n | on"_s,
                u"  :when | :when | {{date:dd 'de' MMMM}} | on"_s, u"warning: Match #2: Skipped invalid trigger '\t'"_s,
                u"warning: Match #4: Skipped non-text match for trigger ':img'"_s,
                u"warning: Match #5: Skipped match without trigger"_s, u"source: espansoYAML match.yml"_s}},
        {"espanso/base.yml", EspansoImporter::importSnippets,
            {u"group Espanso"_s, u"  :b | :b | base | on"_s, u"source: espansoYAML base.yml"_s}},
        {"espanso/config.yml", EspansoImporter::importSnippets,
            {u"refused: The file format is not recognized as a valid Espanso export."_s}},
        {"espanso/packages/faces/0.1.0/package.yml", EspansoImporter::importSnippets,
            {u"group Espanso (Happy Faces)"_s, u"  :shrug | :shrug | ¯\\_(ツ)_/¯ | on"_s,
                u"  :wave | :wave | (^_^)/ | on"_s, u"source: espansoYAML package.yml"_s}},
        {"espanso/packages/regexes/0.1.0/package.yml", EspansoImporter::importSnippets,
            {u"group Espanso (regexes)"_s, u"  (\\d+)km | (?P<num>\\d+)km | $1 kilometres | on | regex"_s,
                u"  ([(]c[)]) | Copyright | © for $1 | on | regex"_s,
                u"warning: Match #2: Skipped regex match '(?P<word>[a-z]+)!!': its captures cannot be placed in the "
                u"text unchanged"_s,
                u"warning: Match #3: Skipped regex match '(?P<broken': its pattern is not one this app can read"_s,
                u"source: espansoYAML package.yml"_s}},
        {"espanso/features.yml", EspansoImporter::importSnippets,
            {u"group Espanso (features)"_s,
                u"  :letter | :letter | Dear {{input:name}}, {{textarea:notes}} from Ann "
                u"{{select:name=tone:options=warm,formal}} | on"_s,
                u"  :ip | :ip | IP {{input:ip}} at {{date:HH:mm}} | on"_s,
                u"  :suit | :suit | {{random:options=Hearts,Clubs\\, ace}} | on"_s,
                u"  :lang | :lang | {{select:name=lang:options=en,de}} | on"_s,
                u"  :frac | :frac | \\frac{{{cursor}}}{} | on"_s,
                u"warning: Match #2: Variables this app cannot run became fill-in fields: 'ip' (shell)"_s,
                u"warning: Match #4: Lists show the texts they type, not Espanso's labels for them: 'lang'"_s,
                u"source: espansoYAML features.yml"_s}},
        {"alfred/Work Snippets", AlfredImporter::importSnippets,
            {u"group Work Snippets"_s, u"  ;;meeting-notes | Meeting Notes | Notes of {{date:MM/dd/yyyy}} | off"_s,
                u"  !sig. | Signature | Best regards,\n{{cursor}} | on"_s,
                u"warning: Could not parse 'Broken [CCCC].json'"_s,
                u"warning: Alfred item #1: 'Meeting Notes' has no keyword, so it was imported disabled with the placeholder abbreviation ';;meeting-notes'. Give it an abbreviation and enable it to use it."_s,
                u"source: alfredSnippets Work Snippets"_s}},
        {"alfred/Work Snippets.alfredsnippets", AlfredImporter::importSnippets,
            {u"group Work Snippets"_s, u"  ;;meeting-notes | Meeting Notes | Notes of {{date:MM/dd/yyyy}} | off"_s,
                u"  !sig. | Signature | Best regards,\n{{cursor}} | on"_s,
                u"warning: Could not parse 'snippets/Broken [CCCC].json' in archive"_s,
                u"warning: Alfred item #1: 'Meeting Notes' has no keyword, so it was imported disabled with the placeholder abbreviation ';;meeting-notes'. Give it an abbreviation and enable it to use it."_s,
                u"source: alfredSnippets Work Snippets.alfredsnippets"_s}},
        {"alfred/single.json", AlfredImporter::importSnippets,
            {u"ungrouped"_s, u"  cb | cb | {{clipboard}} | off"_s, u"warning: Alfred item #2: Missing snippet text"_s,
                u"warning: Alfred item #3: Skipped snippet with invalid keyword 'a\tb'"_s,
                u"source: alfredSnippets single.json"_s}},
        {"zip/traversal.zip", AlfredImporter::importSnippets,
            {u"refused: The file format is not recognized as a valid Alfred export."_s}},
        {"alfred/Symbols.alfredsnippets", AlfredImporter::importSnippets,
            {u"group Symbols"_s, u"  \\alpha | \\alpha | α | on"_s, u"  /slash | /slash | / | on"_s,
                u"  C:drive | C:drive | C: | on"_s, u"  ..up | ..up | ↑ | on"_s,
                u"warning: 'broken [S5].json' in the Alfred archive was skipped: it does not match its declared size."_s,
                u"source: alfredSnippets Symbols.alfredsnippets"_s}},
        {"atext/library.json", ATextImporter::importSnippets,
            {u"group Work"_s, u"  ;sig | Signature | Regards{{cursor}} | on"_s, u"ungrouped"_s,
                u"  ;d | ;d | {{date:dd 'de' MMMM}} | off"_s, u"  ;k | ;k | {{key:escape}} | on"_s,
                u"warning: aText item #3: Skipped invalid entry"_s, u"source: aTextJSON library.json"_s}},
        {"atext/library.csv", ATextImporter::importSnippets,
            {u"group Work"_s, u"  ;a | ;a | one, \"two\"\nthree | on"_s, u"ungrouped"_s, u"  ;b | ;b | b | on"_s,
                u"warning: Row 5: Skipped invalid abbreviation ''"_s,
                u"warning: Row 6: Skipped row with insufficient columns"_s, u"source: aTextCSV library.csv"_s}},
    }));
