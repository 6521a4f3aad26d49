#include "base/Json.h"

#include "testsupport/LogCapture.h"

#include <QTimeZone>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

TEST(Json, WritesTheFileForms)
{
    Json object;
    object["text"] = QStringLiteral("Grüße \"x\"");
    object["id"] = QUuid(QStringLiteral("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"));
    object["at"] = QDateTime(QDate(2025, 1, 31), QTime(10, 30, 0, 999), QTimeZone(3600));
    object["bytes"] = QByteArray("\x00\xFFhi", 4);
    JsonFields::putOptional(object, "absent", std::optional<QString>());
    JsonFields::putOptional(object, "present", std::optional<int>(3));

    EXPECT_EQ(JsonText::compact(object),
              QByteArray(R"({"at":"2025-01-31T09:30:00Z","bytes":"AP9oaQ==",)"
                         R"("id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","present":3,"text":"Grüße \"x\""})"));
    EXPECT_EQ(JsonText::pretty(Json{{"b", 1}, {"a", Json::array({true})}}),
              QByteArray("{\n  \"a\": [\n    true\n  ],\n  \"b\": 1\n}"));
}

TEST(Json, ReadsWhatItWrites)
{
    const QDateTime at(QDate(2024, 2, 29), QTime(23, 59, 59), QTimeZone::utc());
    const QUuid id = QUuid::createUuid();
    const QByteArray bytes("\x01\x02\x03 binary", 10);
    const Json object = JsonText::parse(JsonText::pretty(Json{{"at", at}, {"id", id}, {"bytes", bytes}}));
    EXPECT_EQ(JsonFields::required<QDateTime>(object, "at"), at);
    EXPECT_EQ(JsonFields::required<QUuid>(object, "id"), id);
    EXPECT_EQ(JsonFields::required<QByteArray>(object, "bytes"), bytes);
}

TEST(Json, ReadsDatesAsTheOriginalWriterDoes)
{
    const QDateTime expected(QDate(2025, 1, 31), QTime(9, 30), QTimeZone::utc());
    for (const char *text : {"2025-01-31T09:30:00Z", "2025-01-31T10:30:00+01:00", "2025-01-31T04:00:00-0530"}) {
        const std::optional<QDateTime> parsed = JsonText::parseIsoDateTime(QString::fromLatin1(text));
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, expected) << text;
        EXPECT_EQ(parsed->timeSpec(), Qt::UTC) << text;
    }
    for (const char *text : {"2025-01-31", "2025-01-31T09:30:00", "2025-01-31T09:30:00.123Z", "2025-02-30T09:30:00Z",
                             "2025-01-31 09:30:00Z", "2025-01-31T25:00:00Z", "2025-01-31T09:30:00+24:00", "x"}) {
        EXPECT_FALSE(JsonText::parseIsoDateTime(QString::fromLatin1(text))) << text;
    }
}

TEST(Json, NeverWritesADateItCannotReadBack)
{
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    for (const QDateTime &unwritable : {QDateTime(), QDateTime(QDate(10000, 1, 1), QTime(0, 0), QTimeZone::utc()),
             QDateTime(QDate(-1, 1, 1), QTime(0, 0), QTimeZone::utc())}) {
        LogCapture log;
        const std::optional<QDateTime> read = JsonText::parseIsoDateTime(JsonText::isoDateTimeText(unwritable));
        ASSERT_TRUE(read) << JsonText::isoDateTimeText(unwritable).toStdString();
        EXPECT_GE(*read, before);
        EXPECT_EQ(log.messages(QStringLiteral("Json")).size(), 1);
    }
}

// The last flush of a lost display runs from exit(), after static
// destruction has begun: the dates it writes must still be whole.
TEST(JsonDeathTest, WritesWholeDatesFromAnExitHandler)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static QDateTime written;
    EXPECT_EXIT(
        {
            written = QDateTime(QDate(2025, 1, 31), QTime(9, 30), QTimeZone::utc());
            std::atexit([] { std::fprintf(stderr, "written %s\n", qPrintable(JsonText::isoDateTimeText(written))); });
            // Qt's date machinery comes to life only after the handler, as
            // it did in the program.
            (void)QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd"));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "written 2025-01-31T09:30:00Z");
}

TEST(Json, ReadsUuidsInEitherCase)
{
    const auto lower = JsonText::parseUuid(u"e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(lower);
    EXPECT_EQ(JsonText::uuidText(*lower), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_FALSE(JsonText::parseUuid(u"{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"));
    EXPECT_FALSE(JsonText::parseUuid(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5G"));
}

struct BadField
{
    const char *name;
    Json object;
    const char *message;
};

class MalformedField : public ::testing::TestWithParam<BadField>
{};

TEST_P(MalformedField, FailsWithAClearError)
{
    const BadField &c = GetParam();
    try {
        if (std::string(c.name).starts_with("Date"))
            (void)JsonFields::required<QDateTime>(c.object, "value");
        else if (std::string(c.name).starts_with("Uuid"))
            (void)JsonFields::required<QUuid>(c.object, "value");
        else if (std::string(c.name).starts_with("Data"))
            (void)JsonFields::required<QByteArray>(c.object, "value");
        else
            (void)JsonFields::required<QString>(c.object, "value");
        FAIL() << "no error";
    } catch (const JsonDecodeError &error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MalformedField,
    ::testing::Values(
        BadField{"DateText", Json{{"value", "yesterday"}},
                 R"("value": invalid date (expected ISO 8601 such as 2025-01-31T09:30:00Z): "yesterday")"},
        BadField{"DateNumber", Json{{"value", 758000000.0}}, R"("value": expected a string, found number)"},
        BadField{"UuidText", Json{{"value", "not-a-uuid"}}, R"("value": invalid UUID "not-a-uuid")"},
        BadField{"DataBase64", Json{{"value", "@@@"}}, R"("value": invalid Base64 data)"},
        BadField{"StringMissing", Json::object(), R"(missing key "value")"},
        BadField{"StringNull", Json{{"value", nullptr}}, R"(missing key "value")"},
        BadField{"StringBool", Json{{"value", true}}, R"("value": expected a string, found boolean)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Json, OptionalFieldsTreatNullAsAbsentButRejectWrongTypes)
{
    const Json object{{"null", nullptr}, {"number", 3}};
    EXPECT_FALSE(JsonFields::optional<QString>(object, "null"));
    EXPECT_FALSE(JsonFields::optional<QString>(object, "missing"));
    EXPECT_EQ(JsonFields::valueOr<int>(object, "missing", 7), 7);
    EXPECT_THROW((void)JsonFields::optional<QString>(object, "number"), JsonDecodeError);
    EXPECT_THROW((void)JsonFields::optional<bool>(object, "number"), JsonDecodeError);
}

TEST(Json, RejectsInvalidDocuments)
{
    EXPECT_THROW((void)JsonText::parse("{\"a\": "), JsonDecodeError);
    EXPECT_THROW((void)JsonText::parse("\"\xFF\""), JsonDecodeError);
    EXPECT_THROW((void)JsonText::parse(""), JsonDecodeError);
    EXPECT_THROW((void)JsonText::parse("[1e400]"), JsonDecodeError);
}

} // namespace
