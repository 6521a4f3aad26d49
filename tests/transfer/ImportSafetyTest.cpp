#include "ImportFixtures.h"
#include "ImportOutcomeText.h"

#include "transfer/ATextImporter.h"
#include "transfer/AlfredImporter.h"
#include "transfer/CsvSnippetImport.h"
#include "transfer/EspansoImporter.h"
#include "transfer/EspansoYamlReader.h"
#include "transfer/PropertyListImport.h"
#include "transfer/RaycastImporter.h"
#include "transfer/TEMacroConverter.h"
#include "transfer/TypeIt4MeImporter.h"
#include "transfer/VerbatixJsonImporter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A sparse file of the given size, so the test writes almost nothing.
QString sparseFile(const QTemporaryDir &folder, const QString &name, qint64 size, const QByteArray &start)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(start);
    EXPECT_TRUE(file.resize(size));
    return path;
}

// A binary property list whose root array refers `uses` times to one text
// of `length` characters, written once.
QByteArray binaryListReusingOneText(quint32 length, quint32 uses)
{
    const auto bigEndian = [](quint64 value, int width) {
        QByteArray bytes;
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
            bytes += char((value >> shift) & 0xFF);
        return bytes;
    };
    QByteArray plist = "bplist00";
    const quint64 arrayAt = plist.size();
    plist += "\xAF\x12" + bigEndian(uses, 4) + QByteArray(qsizetype(uses), '\x01');
    const quint64 textAt = plist.size();
    plist += "\x5F\x12" + bigEndian(length, 4) + QByteArray(qsizetype(length), 'x');
    const quint64 tableAt = plist.size();
    plist += bigEndian(arrayAt, 4) + bigEndian(textAt, 4);
    plist += QByteArray(6, '\0') + "\x04\x01" + bigEndian(2, 8) + bigEndian(0, 8) + bigEndian(tableAt, 8);
    return plist;
}

} // namespace

TEST(ImportSafetyTest, RefusesFilesOverTheSizeLimitNamingThem)
{
    QTemporaryDir folder;
    const qint64 mebibyte = 1024 * 1024;
    EXPECT_EQ(outcomeLines(RaycastImporter::importSnippets(sparseFile(folder, u"big.json"_s, 64 * mebibyte + 1, "["))),
        QStringList {u"refused: Parse error: 'big.json' is larger than 64 MB, too large to import."_s});
    // Archives may be larger than other files, up to their own limit.
    EXPECT_EQ(outcomeLines(AlfredImporter::importSnippets(
                  sparseFile(folder, u"big.alfredsnippets"_s, 128 * mebibyte + 1, "PK\x03\x04"))),
        QStringList {u"refused: Parse error: 'big.alfredsnippets' is larger than 128 MB, too large to import."_s});
    EXPECT_EQ(outcomeLines(AlfredImporter::importSnippets(sparseFile(folder, u"big.json"_s, 65 * mebibyte, "{"))),
        QStringList {u"refused: Parse error: 'big.json' is larger than 64 MB, too large to import."_s});
}

TEST(ImportSafetyTest, RefusesJsonNestedDeeperThanTheLimit)
{
    const QByteArray deep = QByteArray("[").repeated(65) + QByteArray("]").repeated(65);
    EXPECT_EQ(importFailure([&] { ATextImporter::parseJSON(deep, u"deep.json"_s); }),
        u"Parse error: 'deep.json' was not read: it is nested more than 64 levels deep."_s);
    const QByteArray fine = QByteArray("[").repeated(64) + QByteArray("]").repeated(64);
    EXPECT_EQ(importFailure([&] { ATextImporter::parseJSON(fine, u"fine.json"_s); }),
        u"The file format is not recognized as a valid aText export."_s);

    // Brackets inside texts do not nest, and a text may end in an escaped
    // backslash.
    const QByteArray text = "\"\\\"" + QByteArray("[{").repeated(40) + "\\\\\"";
    const QByteArray textInside = QByteArray("[").repeated(64) + text + QByteArray("]").repeated(64);
    EXPECT_EQ(importFailure([&] { ATextImporter::parseJSON(textInside, u"fine.json"_s); }),
        u"The file format is not recognized as a valid aText export."_s);
    const QByteArray deepAfterText = QByteArray("[").repeated(64) + text + ",[]" + QByteArray("]").repeated(64);
    EXPECT_EQ(importFailure([&] { ATextImporter::parseJSON(deepAfterText, u"deep.json"_s); }),
        u"Parse error: 'deep.json' was not read: it is nested more than 64 levels deep."_s);
}

// Files that multiply a little text into a great deal: by aliases, by a
// variable used many times, by many variables. Each is refused by a limit
// the user can read, before the memory is spent.
TEST(ImportSafetyTest, RefusesEspansoFilesThatWouldGrowPastTheLimits)
{
    const QByteArray longText = QByteArray(4'000'000, 'Z');
    QByteArray aliases = "big: &big \"" + longText + "\"\nmatches:\n";
    for (int index = 0; index < 20; ++index)
        aliases += "  - {trigger: \":b" + QByteArray::number(index) + "\", replace: *big}\n";

    QByteArray reuse = "global_vars:\n  - {name: v, type: choice, params: {values: [\"" + QByteArray(1'000'000, 'x')
        + "\"]}}\nmatches:\n  - trigger: \":v\"\n    replace: \"" + QByteArray("{{v}}").repeated(60) + "\"\n";

    QByteArray variables = "vars: &vars [";
    for (int index = 0; index < 1000; ++index)
        variables += "{name: v" + QByteArray::number(index) + ", type: echo},";
    variables += "]\nmatches:\n";
    for (int index = 0; index < 101; ++index)
        variables += "  - {trigger: \":m" + QByteArray::number(index) + "\", replace: x, vars: *vars}\n";

    const std::vector<std::pair<QByteArray, QString>> cases {
        {aliases, u"This file would create more than 50,000,000 characters of snippets."_s},
        {reuse, u"This file would create more than 50,000,000 characters of snippets."_s},
        {variables, u"This file defines more than 100,000 variables, too many to import."_s},
    };
    for (const auto &[yaml, refusal] : cases) {
        EXPECT_EQ(importFailure([&] { EspansoImporter::parse(yaml, u"m.yml"_s); }), refusal);
    }
}

// Every match sees the file's global variables without a copy of its own.
TEST(ImportSafetyTest, EspansoMatchesShareTheGlobalVariables)
{
    const auto matches = EspansoYamlReader::parseMatches(R"(
global_vars:
  - {name: g, type: echo, params: {echo: shared}}
matches:
  - {trigger: ":a", replace: "{{g}}", vars: [{name: own, type: echo, params: {echo: mine}}]}
  - {trigger: ":b", replace: "{{g}}", vars: [{name: g, type: echo, params: {echo: over}}]}
  - {trigger: ":c", replace: "{{g}}"}
)",
        u"m.yml"_s);
    ASSERT_EQ(matches.size(), 3);
    const EspansoVariable *first = matches[0].variables.find(u"g"_s);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, matches[2].variables.find(u"g"_s));
    EXPECT_EQ(matches[1].variables.find(u"g"_s)->echo, u"over"_s);
    EXPECT_EQ(matches[0].variables.find(u"own"_s)->echo, u"mine"_s);
    EXPECT_FALSE(matches[2].variables.find(u"own"_s));
}

// Every reader counts while it reads, and refuses in the same words: many
// small values cost far more memory once read than their text.
TEST(ImportSafetyTest, EveryReaderRefusesMoreValuesOrCharactersThanAnImportTakes)
{
    const QString tooManyValues = u"This file is too large to import: it holds more than 1,000,000 values."_s;
    const QString tooManyCharacters = u"This file would create more than 50,000,000 characters of snippets."_s;
    const QByteArray emptyObjects = "[" + QByteArray("{},").repeated(1'000'000) + "{}]";
    const QByteArray longText = QByteArray(50'000'001, 'x');
    const QByteArray rows = QByteArray("a,b\n").repeated(500'001);
    const auto csv = [](const QByteArray &bytes) {
        CsvSnippetImport::importCSV(
            bytes, u"s.csv"_s, {{u"abbreviation"_s}, ImportSourceType::TextExpanderCSV, TEMacroConverter::convert});
    };
    const struct
    {
        const char *reader;
        std::function<void()> read;
        QString refusal;
    } cases[] = {
        {"Raycast", [&] { RaycastImporter::parse(emptyObjects, u"r.json"_s); }, tooManyValues},
        {"aText JSON", [&] { ATextImporter::parseJSON(emptyObjects, u"a.json"_s); }, tooManyValues},
        {"Alfred JSON", [&] { AlfredImporter::parseSnippetJSON(emptyObjects, {}, {}, u"s"_s); }, tooManyValues},
        {"Verbatix JSON",
            [&] {
                VerbatixJsonImporter::parse(
                    R"({"version": 1, "exportDate": "2024-01-01T00:00:00Z", "groups": [], "snippets": )" + emptyObjects
                        + "}",
                    u"v.json"_s);
            },
            tooManyValues},
        {"JSON text", [&] { RaycastImporter::parse("[{\"keyword\": \"a\", \"text\": \"" + longText + "\"}]", u"r.json"_s); },
            tooManyCharacters},
        {"CSV", [&] { csv(rows); }, tooManyValues},
        {"CSV text", [&] { csv("a," + longText + "\n"); }, tooManyCharacters},
        {"aText CSV", [&] { ATextImporter::parseCSV(rows, u"a.csv"_s); }, tooManyValues},
        {"TypeIt4Me text", [&] { TypeIt4MeImporter::parseText(QByteArray("a\tb\n\n").repeated(1'000'001), u"t.txt"_s); },
            tooManyValues},
        {"TypeIt4Me long text", [&] { TypeIt4MeImporter::parseText("a\t" + longText, u"t.txt"_s); }, tooManyCharacters},
        {"XML property list text",
            [&] {
                PropertyListImport::read(
                    "<plist><array><string>" + longText + "</string></array></plist>", u"p.plist"_s, u"TextExpander"_s);
            },
            tooManyCharacters},
    };
    for (const auto &[reader, read, refusal] : cases)
        EXPECT_EQ(importFailure(read), refusal) << reader;
}

TEST(ImportSafetyTest, RefusesPropertyListsWithTooManyValuesBySize)
{
    QByteArray plist = "<plist><array>";
    plist += QByteArray("<true/>").repeated(1'000'001);
    plist += "</array></plist>";
    EXPECT_EQ(importFailure([&] { PropertyListImport::read(plist, u"big.plist"_s, u"TextExpander"_s); }),
        u"This file is too large to import: it holds more than 1,000,000 values."_s);
}

// A binary property list names a text once and may use it many times; every
// use counts at its full length, before it is copied.
TEST(ImportSafetyTest, RefusesBinaryPropertyListsThatReuseALongTextPastTheLimit)
{
    const auto read = [](const QByteArray &plist) {
        return importFailure([&] { PropertyListImport::read(plist, u"big.textexpander"_s, u"TextExpander"_s); });
    };
    EXPECT_EQ(read(binaryListReusingOneText(1'000'000, 51)),
        u"This file would create more than 50,000,000 characters of snippets."_s);
    EXPECT_EQ(read(binaryListReusingOneText(1'000'000, 49)), u"(no error)"_s);
}
