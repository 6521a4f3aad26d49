#include "ImportOutcomeText.h"

#include "transfer/ATextImporter.h"
#include "transfer/AlfredImporter.h"
#include "transfer/CsvRecords.h"
#include "transfer/TextExpanderImporter.h"
#include "transfer/TypeIt4MeImporter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

struct CsvPath
{
    const char *name;
    std::function<ImportOutcome(const QString &)> importer;
};

const CsvPath csvPaths[] = {
    {"TextExpander", TextExpanderImporter::importSnippets},
    {"TypeIt4Me", TypeIt4MeImporter::importSnippets},
    {"aText", ATextImporter::importSnippets},
};

// The outcome's lines without the source line, which names each path.
QStringList importedLines(const CsvPath &path, const QByteArray &csv)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"export.csv"_s);
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(csv) == csv.size());
    out.close();
    QStringList lines = outcomeLines(path.importer(file));
    if (!lines.isEmpty() && lines.last().startsWith(u"source: "_s))
        lines.removeLast();
    return lines;
}

} // namespace

TEST(CsvImportTest, EveryPathReadsColumnsByTheirHeaderNamesInAnyOrder)
{
    const struct
    {
        const char *label;
        QByteArray csv;
        QStringList expected;
    } cases[] = {
        {"our own export, formula guard and trailing space",
            "Abbreviation,Label,Content,Group,Enabled,Tags\n"
            ";sum ,Total,'=SUM(A1:A3),Sheets,false,\n"
            ";q,Quote,''=not a formula,,true,a;b\n",
            {u"group Sheets"_s, u"  ;sum  | Total | =SUM(A1:A3) | off"_s, u"ungrouped"_s,
                u"  ;q | Quote | '=not a formula | on"_s}},
        {"keyword header in another order", "Name,Snippet,Keyword,Category\nGreeting,Hello there,;hi,Mail\n",
            {u"group Mail"_s, u"  ;hi | Greeting | Hello there | on"_s}},
    };
    for (const auto &each : cases) {
        for (const auto &path : csvPaths) {
            SCOPED_TRACE(std::string(each.label) + " through " + path.name);
            EXPECT_EQ(importedLines(path, each.csv), each.expected);
        }
    }
}

TEST(CsvImportTest, AFirstRowNamingOneColumnIsData)
{
    for (const auto &path : {csvPaths[0], csvPaths[2]}) {
        SCOPED_TRACE(path.name);
        EXPECT_EQ(importedLines(path, "text,Some text\n;b,Bee\n").mid(0, 2),
            (QStringList {u"ungrouped"_s,
                u"  text | "_s + (path.name == std::string("aText") ? u"text"_s : u"(none)"_s)
                    + u" | Some text | on"_s}));
    }
}

TEST(CsvImportTest, TheFormulaGuardIsUndoneExactlyOnce)
{
    for (const QString &field : {u"=1+1"_s, u" -x"_s, u"'=x"_s, u"''@x"_s, u"'plain"_s, u"plain"_s, u"'"_s}) {
        QString written = CsvRecords::escapeField(field);
        if (written.startsWith(u'"'))
            written = written.mid(1, written.size() - 2).replace(u"\"\""_s, u"\""_s);
        EXPECT_EQ(CsvRecords::unguardedField(written), field) << written.toStdString();
    }
}

TEST(CsvImportTest, TheCapitalisedAlfredWrapperIsRead)
{
    const auto file = AlfredImporter::parseSnippetJSON(
        R"({"AlfredSnippet": {"snippet": "Regards", "keyword": "sig", "name": "Signature"}})", {}, {}, u"Mine"_s);
    ASSERT_EQ(file.snippets.size(), 1);
    EXPECT_EQ(file.snippets[0].abbreviation, u"sig"_s);
    const auto list = AlfredImporter::parseSnippetJSON(
        R"({"AlfredSnippets": [{"AlfredSnippet": {"snippet": "A", "keyword": "a"}}, {"snippet": "B", "keyword": "b"}]})",
        {}, {}, u"Mine"_s);
    EXPECT_EQ(list.snippets.size(), 2);
}
