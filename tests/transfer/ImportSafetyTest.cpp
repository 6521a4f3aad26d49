#include "ImportFixtures.h"
#include "ImportOutcomeText.h"

#include "transfer/ATextImporter.h"
#include "transfer/AlfredImporter.h"
#include "transfer/RaycastImporter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
}
