#include "storage/LibraryRecords.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The file read in pieces of this many bytes; elements and bytes named in
// complaints are the same whatever the pieces.
constexpr qsizetype pieceSizes[] = {1, 2, 3, 7, RecordArrayReader::defaultPieceSize};

// The elements of `file`, or the reader's complaint.
struct Split
{
    std::vector<QByteArray> elements;
    std::optional<std::string> complaint;
};

Split split(const QByteArray &file, qsizetype pieceSize)
{
    QBuffer source;
    source.setData(file);
    source.open(QIODevice::ReadOnly);
    RecordArrayReader reader(source, pieceSize);
    Split result;
    try {
        while (const std::optional<QByteArrayView> element = reader.next())
            result.elements.push_back(element->toByteArray());
    } catch (const JsonDecodeError &error) {
        result.complaint = error.what();
    }
    return result;
}

// A file and the element texts it splits into; none when it is refused.
struct SplitCase
{
    const char *name;
    QByteArray file;
    std::optional<std::vector<QByteArray>> elements;
};

class LibraryRecordsSplit : public ::testing::TestWithParam<SplitCase>
{ };

TEST_P(LibraryRecordsSplit, GivesEachElementExactlyAsWritten)
{
    const SplitCase &c = GetParam();
    const Split whole = split(c.file, RecordArrayReader::defaultPieceSize);
    for (const qsizetype pieceSize : pieceSizes) {
        const Split pieces = split(c.file, pieceSize);
        if (!c.elements) {
            ASSERT_TRUE(pieces.complaint) << "piece size " << pieceSize;
            EXPECT_EQ(pieces.complaint, whole.complaint) << "piece size " << pieceSize;
            continue;
        }
        EXPECT_FALSE(pieces.complaint) << *pieces.complaint;
        EXPECT_EQ(pieces.elements, *c.elements) << "piece size " << pieceSize;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LibraryRecordsSplit,
    ::testing::Values(SplitCase {"Empty", "[]", std::vector<QByteArray> {}},
        SplitCase {"EmptyWithSpace", " \n[ \n ]\n", std::vector<QByteArray> {}},
        SplitCase {"Pretty", "[\n  {\n    \"a\": 1\n  },\n  {\n    \"b\": [\n      2\n    ]\n  }\n]",
            std::vector<QByteArray> {"{\n    \"a\": 1\n  }", "{\n    \"b\": [\n      2\n    ]\n  }"}},
        SplitCase {"BracketsAndQuotesInStrings", R"([{"a": "}],\"{["} ,{"b":"\\"}])",
            std::vector<QByteArray> {R"({"a": "}],\"{["})", R"({"b":"\\"})"}},
        SplitCase {"BackslashRunsBeforeQuotes", R"(["a\\", "b\"]\\\"", {"c": "\\\\\"}"}])",
            std::vector<QByteArray> {R"("a\\")", R"("b\"]\\\"")", R"({"c": "\\\\\"}"})"}},
        SplitCase {"Scalars", "[1,-2.5e3 , true,null,\"x\",[]]",
            std::vector<QByteArray> {"1", "-2.5e3", "true", "null", "\"x\"", "[]"}},
        SplitCase {"ByteOrderMark", "\xEF\xBB\xBF[{}]", std::vector<QByteArray> {"{}"}},
        SplitCase {"Object", "{\"a\": []}", std::nullopt}, SplitCase {"NoJson", "snippets", std::nullopt},
        SplitCase {"Nothing", "", std::nullopt}, SplitCase {"Unterminated", "[{\"a\": 1}", std::nullopt},
        SplitCase {"UnterminatedString", "[\"abc]", std::nullopt},
        SplitCase {"UnterminatedEscape", "[\"abc\\", std::nullopt},
        SplitCase {"UnterminatedElement", "[{\"a\": [1]", std::nullopt},
        SplitCase {"UnterminatedWord", "[true", std::nullopt}, SplitCase {"OnlyOpened", "[ ", std::nullopt},
        SplitCase {"MissingComma", "[{} {}]", std::nullopt}, SplitCase {"EmptyElement", "[{},,{}]", std::nullopt},
        SplitCase {"TrailingComma", "[{},]", std::nullopt}, SplitCase {"TextAfter", "[{}] []", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// The complaint names the byte counted from the start of the file, however
// far into it the reader has gone.
TEST(LibraryRecordsSplitFar, NamesTheByteOfTheFile)
{
    QByteArray file = "[";
    for (int element = 0; element < 1000; ++element)
        file += "{\"n\": 1},";
    const qsizetype brokenAt = file.size();
    file += "]";
    for (const qsizetype pieceSize : pieceSizes)
        EXPECT_EQ(
            split(file, pieceSize).complaint, "not valid JSON: expected a value at byte " + std::to_string(brokenAt))
            << "piece size " << pieceSize;
}

// A device that gives `good` bytes and then fails.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(QByteArray good)
        : m_good(std::move(good))
    {
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_good.isEmpty()) {
            setErrorString(QStringLiteral("the disk went away"));
            return -1;
        }
        const qint64 count = std::min<qint64>(maxSize, m_good.size());
        std::memcpy(data, m_good.constData(), size_t(count));
        m_good.remove(0, count);
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_good;
};

TEST(LibraryRecordsSplitFailingDevice, SaysTheDeviceFailedNotTheFile)
{
    FailingDevice source("[{\"n\": 1}, {\"n\"");
    RecordArrayReader reader(source, 4);
    try {
        while (reader.next()) { }
        FAIL() << "the read went on past the failure";
    } catch (const SourceReadError &error) {
        EXPECT_EQ(error.reason(), QStringLiteral("the disk went away"));
    }
}

ReadRecords<int> readNumbers(const QByteArray &file)
{
    const auto decodeNumber = [](const Json &json) {
        if (!json.is_object() || !json.contains("n") || !json["n"].is_number_integer())
            throw JsonDecodeError("no number");
        return json["n"].get<int>();
    };
    QBuffer source;
    source.setData(file);
    source.open(QIODevice::ReadOnly);
    return LibraryRecords::read<int>(source, decodeNumber);
}

// A record whose decoding fails is kept with its text and name; a record
// that is no JSON at all, which could not be written back, is counted, and
// the records after it are read all the same.
TEST(LibraryRecordsRead, KeepsUndecodableRecordsAndCountsBrokenOnes)
{
    const ReadRecords<int> read = readNumbers(
        "[{\"n\": 1}, {\"n\":\"2\", \"abbreviation\": \";two\"}, {\"n\": 2,}, {\"n\": 3}, [4], {\"n\": \"\x01\"}]");
    EXPECT_EQ(read.records, (QList<int> {1, 3}));
    ASSERT_EQ(read.unread.size(), 2);
    EXPECT_EQ(read.unread.at(0).text, QByteArray("{\"n\":\"2\", \"abbreviation\": \";two\"}"));
    EXPECT_EQ(read.unread.at(0).name, QStringLiteral(";two"));
    EXPECT_EQ(read.unread.at(0).reason, "no number");
    EXPECT_EQ(read.unread.at(1).text, QByteArray("[4]"));
    EXPECT_EQ(read.unread.at(1).name, QStringLiteral("entry 5"));
    EXPECT_EQ(read.salvaged(), (SalvagedRecords {4, 2, false}));
    EXPECT_TRUE(read.firstBreak.starts_with("not valid JSON")) << read.firstBreak;

    EXPECT_EQ(readNumbers("[{\"n\": 1}, [4]]").salvaged(), std::nullopt);
}

// A file that breaks off keeps what came before the break; one that is no
// array at all is refused whole.
TEST(LibraryRecordsRead, AFileThatBreaksOffKeepsWhatCameBefore)
{
    const struct
    {
        QByteArray file;
        QList<int> records;
        SalvagedRecords salvaged;
    } cases[] = {
        {"[{\"n\": 1}, {\"n\": 2}", {1, 2}, {2, 0, true}},
        {"[{\"n\": 1,}, {\"n\": 2}", {2}, {1, 1, true}},
        {"[{\"n\": 1} {\"n\": 2}]", {1}, {1, 0, true}},
        {"[{\"n\": 1}, {\"n\": 2}] trailing", {1, 2}, {2, 0, true}},
        {"[{\"n\": 1}, {\"n\": \"2", {1}, {1, 0, true}},
    };
    for (const auto &readCase : cases) {
        SCOPED_TRACE(readCase.file.toStdString());
        const ReadRecords<int> read = readNumbers(readCase.file);
        EXPECT_EQ(read.records, readCase.records);
        EXPECT_EQ(read.salvaged(), readCase.salvaged);
    }
    EXPECT_THROW(readNumbers("{\"n\": 1}"), JsonDecodeError);
    EXPECT_THROW(readNumbers("not json"), JsonDecodeError);
}

} // namespace
