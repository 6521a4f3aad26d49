#include "rendering/RtfReader.h"
#include "rendering/RtfWriter.h"

#include "testsupport/QtPrinters.h"
#include "testsupport/RichTextPrinter.h"

#include <gtest/gtest.h>

#include <random>

using namespace Qt::Literals::StringLiterals;

namespace {

RichText read(QByteArrayView rtf)
{
    auto result = RtfReader::read(rtf);
    if (auto *failure = std::get_if<RtfReadError>(&result)) {
        ADD_FAILURE() << failure->message.toStdString();
        return {};
    }
    return std::get<RichText>(result);
}

RichTextAttributes plain(int halfPoints = 24)
{
    RichTextAttributes attributes;
    attributes.halfPoints = halfPoints;
    return attributes;
}

TEST(RtfReader, ReadsBackEveryDocumentTextAndAttribute)
{
    RichTextAttributes styled;
    styled.family = QStringLiteral("Noto Serif {CJK}; \\ \u00e9");
    styled.halfPoints = 25;
    styled.bold = styled.italic = styled.underline = styled.strike = true;
    styled.foreground = qRgb(0, 0, 0);
    styled.background = qRgb(255, 241, 230);
    RichTextAttributes linked;
    linked.link = QStringLiteral("https://example.com/a b?q=\"x\"&y={1}\\%20\u00e9");
    RichTextAttributes colored;
    colored.foreground = qRgb(12, 34, 56);

    RichText mixed(u"Caf\u00e9 e\u0301 \U0001F44D\U0001F3FD\t{x}\\y\u2028z\n", RichTextAttributes());
    mixed.append(u"bold \u2603", styled);
    mixed.append(u"site", linked);
    mixed.append(u" ", RichTextAttributes());
    mixed.append(u"again", linked);
    mixed.append(u"\n", colored);
    mixed.append(u"\n", styled);

    const RichText documents[] = {
        RichText(),
        RichText(u"\n", RichTextAttributes()),
        RichText(u"\n\n", RichTextAttributes()),
        RichText(u" leading and trailing ", RichTextAttributes()),
        RichText(QString(QChar(0)) + u"\u0007\u007f\uffff\u00a0\u00ad"_s, RichTextAttributes()),
        RichText(u"?\\'3f 123", RichTextAttributes()),
        mixed,
    };
    for (const RichText &document : documents) {
        const QByteArray rtf = RtfWriter::write(document);
        EXPECT_EQ(read(rtf), document) << rtf.toStdString();
    }
}

// Documents from an alphabet of everything a typist can put in, with random
// attributes, read back equal.
TEST(RtfReader, ReadsBackRandomDocuments)
{
    const std::vector<QString> pieces
        = {QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral("\t"),
            QStringLiteral("\\"), QStringLiteral("{"), QStringLiteral("}"), QStringLiteral(";"), QStringLiteral("?"),
            QStringLiteral("1"), QString(QChar(0x2028)), QStringLiteral("\u00e9"), QStringLiteral("e\u0301"),
            QStringLiteral("\U0001F600"), QStringLiteral("\U0001F44D\U0001F3FD"), QStringLiteral("\u4e2d\u6587"),
            QStringLiteral("\u05e9\u05dc"), QStringLiteral("\\par"), QStringLiteral("\\'e9")};
    const std::vector<QString> families = {QStringLiteral("sans-serif"), QStringLiteral("monospace"),
        QStringLiteral("DejaVu Serif"), QStringLiteral("\u5b8b\u4f53"), QStringLiteral("a;b")};
    std::mt19937 random(20261212);
    auto pick = [&random](std::size_t count) { return std::size_t(random() % count); };
    for (int round = 0; round < 300; ++round) {
        RichText document;
        const std::size_t runs = pick(8);
        for (std::size_t r = 0; r < runs; ++r) {
            RichTextAttributes attributes;
            attributes.family = families[pick(families.size())];
            attributes.halfPoints = int(1 + pick(200));
            attributes.bold = pick(2);
            attributes.italic = pick(2);
            attributes.underline = pick(2);
            attributes.strike = pick(2);
            if (pick(2))
                attributes.foreground = qRgb(int(pick(256)), int(pick(256)), int(pick(256)));
            if (pick(3) == 0)
                attributes.background = qRgb(int(pick(256)), int(pick(256)), int(pick(256)));
            if (pick(4) == 0)
                attributes.link = QStringLiteral("https://example.com/") + pieces[pick(pieces.size())];
            QString text;
            for (std::size_t n = 1 + pick(6); n > 0; --n)
                text += pieces[pick(pieces.size())];
            document.append(text, attributes);
        }
        const QByteArray rtf = RtfWriter::write(document);
        ASSERT_EQ(read(rtf), document) << "round " << round << "\n" << rtf.toStdString();
    }
}

struct ForeignCase
{
    const char *name;
    QByteArray rtf;
    QString text;
};

void PrintTo(const ForeignCase &c, std::ostream *out)
{
    *out << c.name;
}

class RtfReaderForeignText : public ::testing::TestWithParam<ForeignCase>
{ };

TEST_P(RtfReaderForeignText, ReadsTheText)
{
    EXPECT_EQ(read(GetParam().rtf).text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Quirks, RtfReaderForeignText,
    ::testing::Values(ForeignCase {"FinalParagraphMarkDropped", "{\\rtf1 a\\par b\\par\n}", u"a\nb"_s},
        ForeignCase {"UnsignedUnicode", "{\\rtf1\\uc1 \\u55357?\\u56832?}", u"\U0001F600"_s},
        ForeignCase {
            "SurrogatesAcrossUcChange", "{\\rtf1\\uc2 \\u-10179\\'3f\\'3f{\\uc1 \\u-8704 ?}x}", u"\U0001F600x"_s},
        ForeignCase {"ShortFallbackBeforeUcChange", "{\\rtf1\\uc2 \\u-10179?\\uc1 \\u-8704?x}", u"\U0001F600x"_s},
        ForeignCase {"LoneSurrogateReplaced", "{\\rtf1 \\u-10179?x}", u"\ufffdx"_s},
        ForeignCase {"MacBackslashNewline", "{\\rtf1\\mac a\\\nb\\\n\\'8e}", u"a\nb\n\u00e9"_s},
        ForeignCase {"AnsiCodePage1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", u"\u041f\u0440\u0438"_s},
        ForeignCase {"FontCharsetShiftJis",
            "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset128 \\'82\\'6c\\'82\\'72;}}\\f0 \\'82\\'a0\\'93\\'fa}",
            u"\u3042\u65e5"_s},
        ForeignCase {"SkippedDestinations",
            "{\\rtf1{\\info{\\title t}}{\\*\\generator g;}{\\stylesheet{\\s0 Normal;}}"
            "{\\pict\\bin4 }}{x}a{\\*\\bkmkstart b}{\\v hidden}b}",
            u"ab"_s},
        ForeignCase {"SymbolsAndSpecialWords",
            "{\\rtf1 \\~\\_\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote"
            "\\rdblquote\\tab\\line\\{\\}\\\\}",
            u"\u00a0\u2011\u2014\u2013\u2022\u2018\u2019\u201c\u201d\t\u2028{}\\"_s},
        ForeignCase {"UnknownCodePageFallsBackToWestern", "{\\rtf1\\ansicpg99999 \\'e9}", u"\u00e9"_s}));

TEST(RtfReader, ReadsLibreOfficeFontsColoursAndLinks)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\deff4\\adeflang1025\n"
                           "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}"
                           "{\\f4\\fswiss\\fprq2\\fcharset0 Liberation Sans{\\*\\falt Arial};}}\n"
                           "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue128;\\red255\\green255\\blue0;}\n"
                           "{\\stylesheet{\\s0\\snext0\\hich\\af4 Default Paragraph Style;}}\n"
                           "{\\*\\generator LibreOffice/7.4$Linux_X86_64}\\pard\\plain \\s0\\rtlch\\af4\\f4\\fs24 "
                           "{\\b\\fs28 Big} plain {\\field{\\*\\fldinst HYPERLINK \"https://example.org/\" }"
                           "{\\fldrslt {\\ul\\cf2 link}}} {\\highlight3 marked}\n\\par }";
    RichTextAttributes base = plain();
    base.family = QStringLiteral("Liberation Sans");
    RichTextAttributes big = base;
    big.bold = true;
    big.halfPoints = 28;
    RichTextAttributes link = base;
    link.underline = true;
    link.foreground = qRgb(0, 0, 128);
    link.link = QStringLiteral("https://example.org/");
    RichTextAttributes marked = base;
    marked.background = qRgb(255, 255, 0);
    RichText expected(u"Big", big);
    expected.append(u" plain ", base);
    expected.append(u"link", link);
    expected.append(u" ", base);
    expected.append(u"marked", marked);
    EXPECT_EQ(read(rtf), expected);
}

TEST(RtfReader, ReadsTheMacsBracelessFontTableAndExpandedColours)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2761\n\\cocoatextscaling0\\cocoaplatform0"
                           "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fnil\\fcharset0 Menlo-Regular;}\n"
                           "{\\colortbl;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}\n"
                           "{\\*\\expandedcolortbl;;\\cssrgb\\c100000\\c0\\c0;}\n"
                           "\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww11520\\viewh8400\\viewkind0\n"
                           "\\pard\\tx566\\pardirnatural\\partightenfactor0\n\n"
                           "\\f0\\fs24 \\cf0 Hello\\\n\\f1 \\cf2 code}";
    RichTextAttributes hello = plain();
    hello.family = QStringLiteral("Helvetica");
    RichTextAttributes code = plain();
    code.family = QStringLiteral("Menlo-Regular");
    code.foreground = qRgb(255, 0, 0);
    RichText expected(u"Hello\n", hello);
    expected.append(u"code", code);
    EXPECT_EQ(read(rtf), expected);
}

// The writer leaves a run with no family or size to the receiving document,
// so a nameless font or a size of zero or less must read as the defaults, or
// the document would not read back as itself.
TEST(RtfReader, ANamelessFontAndANonPositiveSizeReadAsTheDefaultsAndRoundTrip)
{
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 ;}{\\f1 Serif;}}"
                           "\\f0\\fs0 none{\\f1\\fs-6  serif}}";
    RichTextAttributes serif = plain();
    serif.family = QStringLiteral("Serif");
    RichText expected(u"none", plain());
    expected.append(u" serif", serif);
    const RichText document = read(rtf);
    EXPECT_EQ(document, expected);
    EXPECT_EQ(read(RtfWriter::write(document)), document);
}

} // namespace
