#include "expansion/TypedBuffer.h"
#include "testsupport/QtPrinters.h"

#include "base/Graphemes.h"

#include <gtest/gtest.h>

namespace {

const QString backspace = QStringLiteral("\u232B");

struct BufferCase
{
    const char *name;
    qsizetype limit;
    // Each key's text, or Backspace.
    QStringList keys;
    QString text;
    bool oneUnitEach;
};

const BufferCase bufferCases[] = {
    {"plain", 5, {QStringLiteral("ab"), QStringLiteral("c")}, QStringLiteral("abc"), true},
    {"plain trimmed", 3, {QStringLiteral("abcd"), QStringLiteral("e")}, QStringLiteral("cde"), true},
    {"plain backspace", 5, {QStringLiteral("abc"), backspace}, QStringLiteral("ab"), true},
    {"backspace on nothing", 5, {backspace}, QString(), true},
    {"CR then LF is one character", 3,
        {QStringLiteral("ab\r"), QStringLiteral("\n"), QStringLiteral("c"), QStringLiteral("d")},
        QStringLiteral("\r\ncd"), false},
    {"CR LF taken off whole", 5, {QStringLiteral("a\r\n"), backspace}, QStringLiteral("a"), true},
    {"CR LF trimmed off the front", 2, {QStringLiteral("\r\n"), QStringLiteral("a"), QStringLiteral("b")},
        QStringLiteral("ab"), true},
    {"combining mark", 5, {QStringLiteral("cafe"), QStringLiteral("\u0301")}, QStringLiteral("cafe\u0301"), false},
    {"combining mark kept whole at the limit", 3,
        {QStringLiteral("ab"), QStringLiteral("e\u0301"), QStringLiteral("c"), QStringLiteral("d")},
        QStringLiteral("e\u0301cd"), false},
    {"combining mark trimmed off the front", 2, {QStringLiteral("e\u0301"), QStringLiteral("a"), QStringLiteral("b")},
        QStringLiteral("ab"), true},
    {"combining mark taken off with its letter", 5, {QStringLiteral("ae\u0301"), backspace}, QStringLiteral("a"), true},
    {"emoji taken off whole", 5, {QStringLiteral("a\U0001F600"), backspace}, QStringLiteral("a"), true},
    {"letter beyond the Latin range", 5, {QStringLiteral("a\u03A3")}, QStringLiteral("a\u03A3"), false},
    // Keys well past the room the limit leaves, one at a time and at once.
    {"many keys past the limit", 2,
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
            QStringLiteral("f"), QStringLiteral("g")},
        QStringLiteral("fg"), true},
    {"one key longer than twice the limit", 2, {QStringLiteral("a"), QStringLiteral("bcdefg")}, QStringLiteral("fg"),
        true},
    {"combining mark after many keys", 2,
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e\u0301")},
        QStringLiteral("de\u0301"), false},
    {"backspace after many keys", 2,
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
            backspace, backspace, backspace},
        QString(), true},
};

class TypedBufferTest : public ::testing::TestWithParam<BufferCase>
{ };

TEST_P(TypedBufferTest, KeepsTheLastCharactersAndWhetherEachIsOneUnit)
{
    const BufferCase &c = GetParam();
    TypedBuffer buffer(c.limit);
    for (const QString &key : c.keys) {
        if (key == backspace)
            buffer.chopCharacter();
        else
            buffer.append(key);
        // Said of the text as it is after every key, not only at the end.
        EXPECT_EQ(buffer.isOneUnitEach(), Graphemes::isOneUnitEach(buffer.text()))
            << buffer.text().toString().toStdString();
    }
    EXPECT_EQ(buffer.text(), c.text);
    EXPECT_EQ(buffer.isOneUnitEach(), c.oneUnitEach);
    buffer.clear();
    EXPECT_TRUE(buffer.text().isEmpty());
    EXPECT_TRUE(buffer.isOneUnitEach());
}

INSTANTIATE_TEST_SUITE_P(Keys, TypedBufferTest, ::testing::ValuesIn(bufferCases), [](const auto &info) {
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

} // namespace
