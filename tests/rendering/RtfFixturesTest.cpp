#include "rendering/RtfReader.h"

#include "testsupport/QtPrinters.h"
#include "testsupport/RichTextPrinter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(VERBATIX_RTF_FIXTURES "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Files that LibreOffice, AbiWord and the Mac wrote (tests/data/rtf/make-fixtures
// regenerates them), each read to the runs its .expected file lists.
class RtfFixtures : public ::testing::TestWithParam<const char *>
{ };

TEST_P(RtfFixtures, ReadToTheExpectedRuns)
{
    const QString name = QLatin1String(GetParam());
    const auto result = RtfReader::read(fixture(name + u".rtf"_qs));
    ASSERT_TRUE(std::holds_alternative<RichText>(result)) << std::get<RtfReadError>(result).message.toStdString();
    EXPECT_EQ(describeRuns(std::get<RichText>(result)), fixture(name + u".expected"_qs).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Writers, RtfFixtures,
    ::testing::Values("ours", "ours-resaved-by-libreoffice", "libreoffice-from-html", "libreoffice-from-odt", "abiword",
        "mac-notes"));

struct MalformedCase
{
    const char *file;
    const char *message;
};

void PrintTo(const MalformedCase &c, std::ostream *out)
{
    *out << c.file;
}

class RtfMalformedFixtures : public ::testing::TestWithParam<MalformedCase>
{ };

TEST_P(RtfMalformedFixtures, GiveAClearError)
{
    const auto result = RtfReader::read(fixture(u"malformed/"_qs + QLatin1String(GetParam().file)));
    ASSERT_TRUE(std::holds_alternative<RtfReadError>(result));
    EXPECT_TRUE(std::get<RtfReadError>(result).message.contains(QLatin1String(GetParam().message)))
        << std::get<RtfReadError>(result).message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, RtfMalformedFixtures,
    ::testing::Values(MalformedCase {"not-rtf.rtf", "not rich text"}, MalformedCase {"unbalanced.rtf", "never opened"},
        MalformedCase {"truncated.rtf", "ends before"}, MalformedCase {"deep-nesting.rtf", "1000 levels"},
        MalformedCase {"huge-binary.rtf", "binary data"}));

} // namespace
