#include "ImportFixtures.h"

#include "transfer/PropertyListReader.h"
#include "transfer/PropertyListWriter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

PropertyList sample()
{
    PropertyList::Dictionary root;
    root.insert(QStringLiteral("name"), QStringLiteral("Sample"));
    root.insert(QStringLiteral("flag"), true);
    root.insert(QStringLiteral("count"), PropertyList::Integer {1});
    root.insert(QStringLiteral("ratio"), 0.5);
    root.insert(QStringLiteral("when"), QDateTime(QDate(2024, 5, 1), QTime(12, 30), QTimeZone::utc()));
    root.insert(QStringLiteral("blob"), QByteArray("\x00\x01\xff", 3));
    root.insert(
        QStringLiteral("list"), PropertyList::Array {QStringLiteral("café"), QStringLiteral("😀 smile"), QString()});
    return root;
}

const PropertyList *accepted(const PropertyListReader::Result &result)
{
    return std::get_if<PropertyList>(&result);
}

const PropertyListReadError *refused(const PropertyListReader::Result &result)
{
    return std::get_if<PropertyListReadError>(&result);
}

} // namespace

TEST(PropertyListReaderTest, ReadsXmlAndBinaryFormsOfTheSameDocument)
{
    for (const char *fixture : {"plist/sample.xml", "plist/sample.bplist"}) {
        SCOPED_TRACE(fixture);
        const auto result = PropertyListReader::read(importFixtureBytes(QString::fromLatin1(fixture)));
        ASSERT_TRUE(accepted(result));
        EXPECT_EQ(*accepted(result), sample());
    }
}

TEST(PropertyListReaderTest, KeepsBooleansApartFromIntegers)
{
    const auto result = PropertyListReader::read(importFixtureBytes(QStringLiteral("plist/sample.bplist")));
    ASSERT_TRUE(accepted(result));
    const auto &root = *accepted(result)->dictionary();
    EXPECT_TRUE(root.value(u"flag")->boolean());
    EXPECT_FALSE(root.value(u"flag")->integer());
    EXPECT_TRUE(root.value(u"count")->integer());
    EXPECT_FALSE(root.value(u"count")->boolean());
}

TEST(PropertyListReaderTest, RefusesUnsafeDocumentsAsUnsafe)
{
    for (const char *fixture :
        {"plist/entities.xml", "plist/cycle.bplist", "plist/laughs.bplist", "plist/deep.bplist"}) {
        SCOPED_TRACE(fixture);
        const auto result = PropertyListReader::read(importFixtureBytes(QString::fromLatin1(fixture)));
        ASSERT_TRUE(refused(result));
        EXPECT_TRUE(refused(result)->unsafe) << refused(result)->detail.toStdString();
    }
}

TEST(PropertyListReaderTest, AcceptsNestingUpToTheLimitInXml)
{
    const auto nested = [](int depth) {
        return "<plist version=\"1.0\">" + QByteArray("<array>").repeated(depth)
            + QByteArray("</array>").repeated(depth) + "</plist>";
    };
    EXPECT_TRUE(accepted(PropertyListReader::read(nested(64))));
    ASSERT_TRUE(refused(PropertyListReader::read(nested(65))));
    EXPECT_TRUE(refused(PropertyListReader::read(nested(65)))->unsafe);
}

TEST(PropertyListReaderTest, RefusesMalformedDocuments)
{
    for (const QByteArray &bytes :
        {QByteArray(), QByteArray("not a plist"), QByteArray("<plist><dict><string>no key</string></dict></plist>"),
            QByteArray("<plist><integer>twelve</integer></plist>"),
            QByteArray("<plist><dict><key>k</key></dict></plist>"),
            QByteArray("<plist><array></array><array></array></plist>"), QByteArray("<plist><data>%%%</data></plist>"),
            QByteArray("bplist00")}) {
        SCOPED_TRACE(bytes.toStdString());
        ASSERT_TRUE(refused(PropertyListReader::read(bytes)));
        EXPECT_FALSE(refused(PropertyListReader::read(bytes))->unsafe);
    }
}

// Writers wrap base64 at 76 columns and indent each line.
TEST(PropertyListReaderTest, ReadsDataWrittenAcrossIndentedLines)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"<data>AAEC</data>", QByteArray("\x00\x01\x02", 3)},
        {"<data>\n\t\t\tAAEC\n\t\t\t</data>", QByteArray("\x00\x01\x02", 3)},
        {"<data>\r\n  SGVs\r\n  bG8=\r\n</data>", "Hello"},
        {"<data> </data>", ""},
    };
    for (const auto &[element, bytes] : cases) {
        SCOPED_TRACE(element.toStdString());
        const auto result = PropertyListReader::read("<plist>" + element + "</plist>");
        ASSERT_TRUE(accepted(result));
        ASSERT_TRUE(accepted(result)->data());
        EXPECT_EQ(*accepted(result)->data(), bytes);
    }
    // Whitespace is the only thing passed over.
    EXPECT_TRUE(refused(PropertyListReader::read("<plist><data>AA.EC</data></plist>")));
    EXPECT_TRUE(refused(PropertyListReader::read("<plist><data>AA\u00e9EC</data></plist>")));
}

TEST(PropertyListReaderTest, SurvivesABinaryDocumentCutAtEveryByte)
{
    const QByteArray whole = importFixtureBytes(QStringLiteral("plist/sample.bplist"));
    ASSERT_FALSE(whole.isEmpty());
    for (qsizetype length = 0; length < whole.size(); ++length)
        EXPECT_TRUE(refused(PropertyListReader::read(whole.left(length)))) << length;
}

TEST(PropertyListWriterTest, WritesWhatTheReaderReadsBack)
{
    PropertyList::Dictionary withLineEnds = *sample().dictionary();
    withLineEnds.insert(QStringLiteral("carriage\rreturn"), QStringLiteral("one\r\ntwo\rthree\r"));
    for (const PropertyList &document : {sample(), PropertyList(withLineEnds)}) {
        const auto output = PropertyListWriter::writeXml(document);
        EXPECT_EQ(output.droppedCharacters, 0);
        EXPECT_TRUE(output.bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        const auto result = PropertyListReader::read(output.bytes);
        ASSERT_TRUE(accepted(result));
        EXPECT_EQ(*accepted(result), document);
    }
}

TEST(PropertyListWriterTest, DropsCharactersXmlCannotHoldAndCountsThem)
{
    PropertyList::Dictionary root;
    const QString text = QStringLiteral("a") + QChar(0) + u'b' + QChar(0x1F) + u'c' + QChar(0xFFFF) + u'd'
        + QChar(0xD800) + QStringLiteral("\t\n😀");
    root.insert(QStringLiteral("te") + QChar(1) + QStringLiteral("xt"), text);
    const auto output = PropertyListWriter::writeXml(root);
    EXPECT_EQ(output.droppedCharacters, 5);
    const auto result = PropertyListReader::read(output.bytes);
    ASSERT_TRUE(accepted(result));
    EXPECT_EQ(*accepted(result)->dictionary()->value(u"text")->string(), QStringLiteral("abcd\t\n😀"));
}
