#include "storage/LibraryRecords.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// A file and the element texts it splits into; none when it is refused.
struct SplitCase
{
    const char *name;
    QByteArray file;
    std::optional<std::vector<QByteArray>> elements;
};

class LibraryRecordsSplit : public ::testing::TestWithParam<SplitCase>
{};

TEST_P(LibraryRecordsSplit, GivesEachElementExactlyAsWritten)
{
    const SplitCase &c = GetParam();
    if (!c.elements) {
        EXPECT_THROW(LibraryRecords::elementTexts(c.file), JsonDecodeError);
        return;
    }
    std::vector<QByteArray> split;
    for (const QByteArrayView element : LibraryRecords::elementTexts(c.file))
        split.push_back(element.toByteArray());
    EXPECT_EQ(split, *c.elements);
}

INSTANTIATE_TEST_SUITE_P(Files, LibraryRecordsSplit,
    ::testing::Values(SplitCase {"Empty", "[]", std::vector<QByteArray> {}},
        SplitCase {"EmptyWithSpace", " \n[ \n ]\n", std::vector<QByteArray> {}},
        SplitCase {"Pretty", "[\n  {\n    \"a\": 1\n  },\n  {\n    \"b\": [\n      2\n    ]\n  }\n]",
            std::vector<QByteArray> {"{\n    \"a\": 1\n  }", "{\n    \"b\": [\n      2\n    ]\n  }"}},
        SplitCase {"BracketsAndQuotesInStrings", R"([{"a": "}],\"{["} ,{"b":"\\"}])",
            std::vector<QByteArray> {R"({"a": "}],\"{["})", R"({"b":"\\"})"}},
        SplitCase {"Scalars", "[1,-2.5e3 , true,null,\"x\",[]]",
            std::vector<QByteArray> {"1", "-2.5e3", "true", "null", "\"x\"", "[]"}},
        SplitCase {"ByteOrderMark", "\xEF\xBB\xBF[{}]", std::vector<QByteArray> {"{}"}},
        SplitCase {"Object", "{\"a\": []}", std::nullopt}, SplitCase {"NoJson", "snippets", std::nullopt},
        SplitCase {"Nothing", "", std::nullopt}, SplitCase {"Unterminated", "[{\"a\": 1}", std::nullopt},
        SplitCase {"UnterminatedString", "[\"abc]", std::nullopt},
        SplitCase {"UnterminatedElement", "[{\"a\": [1]", std::nullopt},
        SplitCase {"MissingComma", "[{} {}]", std::nullopt}, SplitCase {"EmptyElement", "[{},,{}]", std::nullopt},
        SplitCase {"TrailingComma", "[{},]", std::nullopt}, SplitCase {"TextAfter", "[{}] []", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// A record whose decoding fails is kept with its text and name; a record
// that is no JSON at all fails the file, which could not be written back.
TEST(LibraryRecordsRead, KeepsUndecodableRecordsAndRefusesBrokenOnes)
{
    const auto decodeNumber = [](const Json &json) {
        if (!json.is_object() || !json.contains("n") || !json["n"].is_number_integer())
            throw JsonDecodeError("no number");
        return json["n"].get<int>();
    };
    const ReadRecords<int> read = LibraryRecords::read<int>(
        QByteArrayView("[{\"n\": 1}, {\"n\":\"2\", \"abbreviation\": \";two\"}, {\"n\": 3}, [4]]"), decodeNumber);
    EXPECT_EQ(read.records, (QList<int> {1, 3}));
    ASSERT_EQ(read.unread.size(), 2);
    EXPECT_EQ(read.unread.at(0).text, QByteArray("{\"n\":\"2\", \"abbreviation\": \";two\"}"));
    EXPECT_EQ(read.unread.at(0).name, QStringLiteral(";two"));
    EXPECT_EQ(read.unread.at(0).reason, "no number");
    EXPECT_EQ(read.unread.at(1).text, QByteArray("[4]"));
    EXPECT_EQ(read.unread.at(1).name, QStringLiteral("entry 4"));

    EXPECT_THROW(LibraryRecords::read<int>(QByteArrayView("[{\"n\": 1}, {\"n\": 2,}]"), decodeNumber), JsonDecodeError);
    EXPECT_THROW(LibraryRecords::read<int>(QByteArrayView("[{\"n\": \"\x01\"}]"), decodeNumber), JsonDecodeError);
}

} // namespace
