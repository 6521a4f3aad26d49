#include "ImportFixtures.h"
#include "ImportOutcomeText.h"
#include "StoredZip.h"

#include "macros/MacroParser.h"
#include "testsupport/SnippetFixtures.h"
#include "transfer/ATextImporter.h"
#include "transfer/AlfredImporter.h"
#include "transfer/EspansoImporter.h"
#include "transfer/ExportService.h"
#include "transfer/FillInMacros.h"
#include "transfer/ImportModel.h"
#include "transfer/RaycastImporter.h"
#include "transfer/RegexEnding.h"
#include "transfer/TextExpanderImporter.h"
#include "transfer/TypeIt4MeImporter.h"
#include "transfer/VerbatixJsonImporter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

QString writtenFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    return path;
}

QStringList espanso(const char *yaml, const QString &fileName = u"match.yml"_s)
{
    return outcomeLines(ImportModel::capture([&] { return EspansoImporter::parse(QByteArray(yaml), fileName); }));
}

} // namespace

// Espanso types a choice's id and shows its label, which a fill-in list
// cannot: the user is told. A random pick types its value as written, empty
// and padded ones included.
TEST(ImportFidelityTest, ChoicesAndRandomPicksTypeWhatEspansoTypes)
{
    EXPECT_EQ(espanso(R"(
matches:
  - trigger: ":gm"
    replace: "{{pick}}"
    vars:
      - name: pick
        type: choice
        params:
          values:
            - {label: "⚡️ :zap: Improve performance.", id: "⚡️"}
            - {label: "Only a label"}
            - plain
  - trigger: ":tarot"
    replace: "card{{turn}}"
    vars:
      - {name: turn, type: random, params: {choices: ["", "", " reversed"]}}
  - trigger: ":blank"
    replace: "[{{none}}]"
    vars:
      - {name: none, type: random, params: {choices: ["", ""]}}
)"),
        (QStringList {u"group Espanso (match)"_s,
            u"  :gm | :gm | {{select:name=pick:options=⚡️,Only a label,plain}} | on"_s,
            u"  :tarot | :tarot | card{{random:options=,,\\ reversed}} | on"_s, u"  :blank | :blank | [] | on"_s,
            u"warning: Match #1: Lists show the texts they type, not Espanso's labels for them: 'pick'"_s,
            u"source: espansoYAML match.yml"_s}));
}

TEST(ImportFidelityTest, WrittenOptionsReadBackWithTheirPaddingAndEmptyEntries)
{
    // Padding of spaces, tabs and no-break spaces, first and last in the
    // list too, where the whole argument's edges are.
    for (const QStringList &options : {
             QStringList {u""_s, u" lead"_s, u"trail  "_s, u" both "_s, u"a, b"_s, u"  "_s},
             QStringList {u"\tlead"_s, u" \t mixed\t "_s, u"\t"_s, u"trail\t"_s},
             QStringList {u"\u00A0lead"_s, u"a\u00A0"_s, u"trail\u00A0"_s},
         }) {
        SCOPED_TRACE(options.join(u'|').toStdString());
        const auto random = MacroParser::parse(FillInMacros::randomChoice(options));
        ASSERT_EQ(random.size(), 1);
        EXPECT_EQ(std::get<Macro::Random>(random[0].type).options, options);
        for (const std::optional<QString> &name : {std::optional<QString>(), std::optional<QString>(u"Pick"_s)}) {
            const auto select = MacroParser::parse(FillInMacros::select(name, options));
            ASSERT_EQ(select.size(), 1);
            EXPECT_EQ(std::get<Macro::Select>(select[0].type).options, options);
        }
    }
    // Spaces that are not escaped still go, as users write them.
    EXPECT_EQ(std::get<Macro::Random>(MacroParser::parse(u"{{random:options= a , b }}"_s)[0].type).options,
        (QStringList {u"a"_s, u"b"_s}));
}

// A snippet that would type something else than its peer does is imported
// so that it types nothing, and the user is told which one.
TEST(ImportFidelityTest, ScriptSnippetsComeInDisabledAndNamed)
{
    QTemporaryDir folder;
    const QByteArray plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>snippetGroups</key><array><dict>
<key>name</key><string>Tools</string><key>snippets</key><array>
<dict><key>abbreviation</key><string>,,curl</string><key>plainText</key><string>tell application "Chrome"</string><key>snippetType</key><integer>2</integer></dict>
<dict><key>abbreviation</key><string>,,sh</string><key>plainText</key><string>date +%s</string><key>snippetType</key><integer>3</integer></dict>
<dict><key>abbreviation</key><string>,,js</string><key>plainText</key><string>Date.now()</string><key>snippetType</key><integer>4</integer></dict>
<dict><key>abbreviation</key><string>,,txt</string><key>plainText</key><string>text</string><key>snippetType</key><integer>0</integer></dict>
<dict><key>abbreviation</key><string>,,s2</string><key>plainText</key><string>ls</string><key>snippetType</key><string> 3 </string></dict>
<dict><key>abbreviation</key><string>,,s3</string><key>plainText</key><string>pwd</string><key>snippetType</key><real>3.0</real></dict>
<dict><key>abbreviation</key><string>,,t2</string><key>plainText</key><string>plain</string><key>snippetType</key><real>0.0</real></dict>
</array></dict></array></dict></plist>
)";
    const auto part = [](const char *abbreviation, const char *language) {
        return u"warning: Snippet '"_s + QString::fromUtf8(abbreviation) + u"' runs a script ("_s
            + QString::fromUtf8(language)
            + u") that this app cannot run, so it was imported disabled with the script as its text"_s;
    };
    EXPECT_EQ(outcomeLines(TextExpanderImporter::importSnippets(writtenFile(folder, u"tools.plist"_s, plist))),
        (QStringList {u"group Tools"_s, u"  ,,curl | (none) | tell application \"Chrome\" | off"_s,
            u"  ,,sh | (none) | date +%s | off"_s, u"  ,,js | (none) | Date.now() | off"_s,
            u"  ,,txt | (none) | text | on"_s, u"  ,,s2 | (none) | ls | off"_s, u"  ,,s3 | (none) | pwd | off"_s,
            u"  ,,t2 | (none) | plain | on"_s, part(",,curl", "AppleScript"), part(",,sh", "shell script"),
            part(",,js", "JavaScript"), part(",,s2", "shell script"), part(",,s3", "shell script"),
            u"source: textExpanderPlist tools.plist"_s}));

    EXPECT_EQ(espanso(R"(
matches:
  - regex: ":w(?P<city>\\w+)\\."
    replace: "{{forecast}}"
    vars:
      - {name: forecast, type: shell, params: {cmd: "curl wttr.in"}}
)"),
        (QStringList {u"group Espanso (match)"_s,
            u"  :w(\\w+)\\. | :w(?P<city>\\w+)\\. | {{input:forecast}} | on | regex"_s,
            u"warning: Match #1: Variables this app cannot run became fill-in fields: 'forecast' (shell)"_s,
            u"source: espansoYAML match.yml"_s}));
}

TEST(ImportFidelityTest, RegexSnippetsGetTheTriggerModeTheirPatternCanFireIn)
{
    const std::vector<std::pair<const char16_t *, bool>> cases {
        {u"abc", false},
        {u"abc ", true},
        {u"abc\\s", true},
        {u"abc\\s+$", true},
        {u"abc\\ ", true},
        {u"abc\\\\ ", true},
        {u"a[ ,.]", true},
        {u"a[a-z]", false},
        {u"a[^ ]", false},
        {u"(foo|bar )", true},
        {u"(?:x|y\\.)$", true},
        {u"(\\d+)\\) ", true},
        {u"x\\.", true},
        {u"x.", false},
        {u"a\\d{2}", false},
        {u"a:", true},
        {u"a:|b", true},
        {u"(?<n>\\w+)", false},
    };
    for (const auto &[pattern, ends] : cases)
        EXPECT_EQ(RegexEnding::endsInDelimiter(QStringView(pattern)), ends)
            << QString::fromUtf16(pattern).toStdString();

    ImportedSnippet regex {QUuid::createUuid(), u":feat\\((\\w+)\\) "_s, u"feat($1): "_s, std::nullopt, std::nullopt,
        true, AbbreviationMatchType::Regex};
    EXPECT_EQ(ImportModel::triggerMode(regex), TriggerMode::Immediate);
    regex.abbreviation = u":feat\\((\\w+)\\)"_s;
    EXPECT_EQ(ImportModel::triggerMode(regex), TriggerMode::Immediate) << "typed, the \")\" would end it";
    regex.abbreviation = u":d(\\d+)"_s;
    EXPECT_EQ(ImportModel::triggerMode(regex), std::nullopt);
    regex.matchType = AbbreviationMatchType::Exact;
    regex.abbreviation = u"done "_s;
    EXPECT_EQ(ImportModel::triggerMode(regex), std::nullopt) << "an exact abbreviation keeps its own rule";
}

TEST(ImportFidelityTest, ExportsNameEveryRegexSnippetTheFormatCannotHold)
{
    Snippet regex = SnippetFixtures::snippet(u"(\\d+)km"_s, u"$1 kilometres"_s);
    regex.label = u"Distance"_s;
    regex.matchType = AbbreviationMatchType::Regex;
    Snippet plain = SnippetFixtures::snippet(u";sig"_s, u"Regards"_s);
    Snippet unlabelled = regex;
    unlabelled.label.clear();
    unlabelled.abbreviation = u"x(\\d)"_s;
    const QList<Snippet> snippets {regex, plain, unlabelled};
    const auto warnings = [](const ExportOutcome &outcome) { return std::get<ExportOutput>(outcome).warnings; };
    const auto expected = [](const QString &format) {
        return QStringList {u"2 regular-expression snippets exported as plain abbreviations."_s,
            u"Regex snippet 'Distance' was exported as a plain abbreviation \u2014 "_s + format
                + u" cannot hold a regular-expression trigger."_s,
            u"Regex snippet 'x(\\d)' was exported as a plain abbreviation \u2014 "_s + format
                + u" cannot hold a regular-expression trigger."_s};
    };
    EXPECT_EQ(warnings(ExportService::exportCSV(snippets, {})), expected(u"CSV"_s));
    EXPECT_EQ(warnings(ExportService::exportTextExpander(snippets, {})), expected(u"TextExpander"_s));
    EXPECT_TRUE(warnings(ExportService::exportJSON(
                             snippets, {}, [](const QUuid &) { return std::nullopt; }, SnippetFixtures::fixedTime()))
                    .isEmpty());
}

TEST(ImportFidelityTest, TextThatIsNotUtf8IsSaidSoForEverySource)
{
    QTemporaryDir folder;
    const QByteArray alfredJson = "{\"alfredsnippet\": {\"keyword\": \"a\", \"snippet\": \"\xC3\x28\"}}";
    const QByteArray plist = "<plist><dict><key>Snippets</key><array><dict><key>abbreviation</key><string>a</string>"
                             "<key>plainText</key><string>\xC3\x28</string></dict></array></dict></plist>";
    const struct
    {
        std::function<ImportOutcome(const QString &)> importer;
        QString fileName;
        QByteArray bytes;
        QString named; // the file the refusal names, when not the one picked
    } cases[] {
        {RaycastImporter::importSnippets, u"r.json"_s, "[{\"keyword\": \"a\", \"text\": \"\xC3\x28\"}]", {}},
        {ATextImporter::importSnippets, u"a.json"_s, "[{\"abbreviation\": \"a\", \"content\": \"\xC3\x28\"}]", {}},
        {ATextImporter::importSnippets, u"a.csv"_s, "a,\xC3\x28\n", {}},
        {AlfredImporter::importSnippets, u"s.json"_s, alfredJson, {}},
        {AlfredImporter::importSnippets, u"s.alfredsnippets"_s,
            StoredZip::archive({{"snippets/a [1].json", alfredJson}}, StoredZip::EndRecords::Plain),
            u"snippets/a [1].json"_s},
        {EspansoImporter::importSnippets, u"e.yml"_s, "matches:\n  - {trigger: a, replace: \"\xC3\x28\"}\n", {}},
        {TextExpanderImporter::importSnippets, u"t.csv"_s, "a,\xC3\x28\n", {}},
        {TextExpanderImporter::importSnippets, u"t.plist"_s, plist, {}},
        {TextExpanderImporter::importSnippets, u"t.xml"_s,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + plist, {}},
        {TypeIt4MeImporter::importSnippets, u"s.plist"_s, plist, {}},
        {VerbatixJsonImporter::importSnippets, u"v.json"_s, "{\"version\": 1, \"note\": \"\xC3\x28\"}", {}},
    };
    for (const auto &[importer, fileName, bytes, named] : cases) {
        EXPECT_EQ(outcomeLines(importer(writtenFile(folder, fileName, bytes))),
            QStringList {u"refused: The file \u201C"_s + (named.isEmpty() ? fileName : named)
                + u"\u201D could not be read: The text is not UTF-8."_s});
    }
    // A document that declares another encoding is read in it.
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<plist><dict><key>Snippets</key>"
                              "<array><dict><key>abbreviation</key><string>a</string><key>plainText</key>"
                              "<string>caf\xE9</string></dict></array></dict></plist>";
    EXPECT_EQ(outcomeLines(TypeIt4MeImporter::importSnippets(writtenFile(folder, u"l.plist"_s, latin1))),
        (QStringList {u"ungrouped"_s, u"  a | (none) | café | on"_s, u"source: typeIt4MePlist l.plist"_s}));
}

// Every delimited-text import reads a file alike: a NUL byte is no UTF-8
// text (one import took it into the snippet, another refused the file), and
// UTF-16 text is read as such.
TEST(ImportFidelityTest, EveryCsvImportReadsTheSameText)
{
    QTemporaryDir folder;
    const QString text = u"\uFEFF;a,caf\u00E9\n"_s;
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const std::function<ImportOutcome(const QString &)> importers[] {
        ATextImporter::importSnippets, TextExpanderImporter::importSnippets, TypeIt4MeImporter::importSnippets};
    for (const auto &importer : importers) {
        EXPECT_EQ(outcomeLines(importer(writtenFile(folder, u"nul.csv"_s, QByteArray(";a,b\0c\n", 7)))),
            QStringList {u"refused: The file \u201Cnul.csv\u201D could not be read: The text is not UTF-8."_s});
        const ImportOutcome read = importer(writtenFile(folder, u"utf16.csv"_s, utf16));
        ASSERT_TRUE(std::holds_alternative<ImportResult>(read)) << outcomeLines(read).join(u'\n').toStdString();
        const ImportResult &result = std::get<ImportResult>(read);
        ASSERT_EQ(result.totalSnippetCount(), 1);
        const ImportedSnippet &snippet = result.ungroupedSnippets.isEmpty() ? result.groups.first().snippets.first()
                                                                            : result.ungroupedSnippets.first();
        EXPECT_EQ(snippet.abbreviation, u";a"_s);
        EXPECT_EQ(snippet.content, u"caf\u00E9"_s);
    }
}

// Past 65,535 entries an archive's count is in its ZIP64 end record.
TEST(ImportFidelityTest, AnAlfredArchiveOfMoreThan65535SnippetsComesInWhole)
{
    QTemporaryDir folder;
    QList<std::pair<QByteArray, QByteArray>> entries;
    for (int index = 0; index < 65'536; ++index) {
        const QByteArray number = QByteArray::number(index);
        entries.append({"snippets/s" + number + " [" + number + "].json",
            "{\"alfredsnippet\": {\"keyword\": \"k" + number + "\", \"snippet\": \"t" + number + "\"}}"});
    }
    const ImportOutcome outcome = AlfredImporter::importSnippets(
        writtenFile(folder, u"many.alfredsnippets"_s, StoredZip::archive(entries, StoredZip::EndRecords::Zip64)));
    ASSERT_TRUE(std::holds_alternative<ImportResult>(outcome)) << outcomeLines(outcome).join(u'\n').toStdString();
    const ImportResult &result = std::get<ImportResult>(outcome);
    EXPECT_EQ(result.totalSnippetCount(), 65'536);
    EXPECT_TRUE(result.warnings.isEmpty());
    EXPECT_EQ(result.groups.constFirst().snippets.constLast().abbreviation, u"k65535"_s);
}

// What an Alfred archive brings is said as it happened: an archive inside it
// is named, not dropped; an archive of which nothing could be read is
// refused as a whole, not told of as if the rest had come in.
TEST(ImportFidelityTest, AnAlfredArchiveSaysWhatItLeftOut)
{
    QTemporaryDir folder;
    const QByteArray snippet = "{\"alfredsnippet\": {\"keyword\": \"a\", \"snippet\": \"text\"}}";
    const QByteArray inner = StoredZip::archive({{"b [2].json", snippet}}, StoredZip::EndRecords::Plain);
    EXPECT_EQ(outcomeLines(AlfredImporter::importSnippets(writtenFile(folder, u"outer.alfredsnippets"_s,
                  StoredZip::archive(
                      {{"a [1].json", snippet}, {"Inner.alfredsnippets", inner}}, StoredZip::EndRecords::Plain)))),
        (QStringList {u"group outer"_s, u"  a | a | text | on"_s,
            u"warning: 'Inner.alfredsnippets' in the Alfred archive is an archive itself and was not imported; "
            "import it on its own."_s,
            u"source: alfredSnippets outer.alfredsnippets"_s}));
    EXPECT_EQ(outcomeLines(AlfredImporter::importSnippets(writtenFile(folder, u"only.alfredsnippets"_s,
                  StoredZip::archive({{"Inner.alfredsnippets", inner}}, StoredZip::EndRecords::Plain)))),
        QStringList {u"refused: The Alfred archive holds no snippet files of its own, only other archives "
                     "('Inner.alfredsnippets'); import each on its own."_s});
    EXPECT_EQ(outcomeLines(AlfredImporter::importSnippets(importFixture(u"zip/bomb.zip"_s))),
        QStringList {u"refused: Nothing in the Alfred archive could be imported: 'zeros.bin' is compressed too far "
                     "to unpack safely."_s});
}

TEST(ImportFidelityTest, AFileWhoseEveryTriggerIsUnusableSaysWhy)
{
    EXPECT_EQ(
        espanso("matches:\n  - {trigger: \"abt\\t\", replace: about}\n  - {trigger: \"acc\\t\", replace: accept}\n",
            u"autocomplete.yml"_s),
        QStringList {u"refused: Nothing in 'autocomplete.yml' could be imported: every trigger ends in a Tab, which an "
                     "abbreviation cannot hold."_s});
    EXPECT_EQ(espanso("matches:\n  - {trigger: \"a\\tb\", replace: x}\n  - {trigger: \"  \", replace: y}\n"),
        QStringList {u"refused: Nothing in 'match.yml' could be imported: no trigger can be an abbreviation (each is "
                     "blank or holds a Tab, a line break or another control character)."_s});
}
