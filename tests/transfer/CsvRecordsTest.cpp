#include "transfer/CsvRecords.h"

#include <gtest/gtest.h>

TEST(CsvRecordsTest, SplitsRecordsAndFields)
{
    const struct
    {
        const char *text;
        QList<QStringList> records;
    } cases[] = {
        {"", {}},
        {"a,\"b \"\"x\"\" c\"", {{"a", "b \"x\" c"}}},
        {"k,\"one\ntwo\"", {{"k", "one\ntwo"}}},
        {"a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
        {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"x,y\n\n", {{"x", "y"}, {""}}},
        {"a,\"bc", {{"a", "bc"}}},
        {"a,\"b\"", {{"a", "b"}}},
        {"ab\"c,d\"e", {{"abc,de"}}},
        {" a , b ", {{" a ", " b "}}},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(CsvRecords::parse(QString::fromUtf8(each.text)), each.records);
    }
}

TEST(CsvRecordsTest, EscapesFieldsForSpreadsheets)
{
    const struct
    {
        const char *field;
        const char *escaped;
    } cases[] = {
        {"plain", "plain"},
        {"=SUM(A1)", "'=SUM(A1)"},
        {"  -1", "  '-1"},
        {"a-b", "a-b"},
        {"@x", "'@x"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\ronly", "\"cr\ronly\""},
        {"", ""},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.field);
        EXPECT_EQ(CsvRecords::escapeField(QString::fromUtf8(each.field)), QString::fromUtf8(each.escaped));
    }
}

TEST(CsvRecordsTest, EscapedFieldsReadBackUnchangedApartFromTheFormulaGuard)
{
    const QStringList fields {
        QStringLiteral("a,b"), QStringLiteral("q\"uote"), QStringLiteral("cr\rlf\n"), QStringLiteral("é")};
    QStringList escaped;
    for (const auto &field : fields)
        escaped.append(CsvRecords::escapeField(field));
    EXPECT_EQ(CsvRecords::parse(escaped.join(u',') + u'\n'), QList<QStringList> {fields});
}
