#include "rendering/CodeLanguage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodeLanguage, ListsTwentyLanguagesInPickerOrderWithRoundTrippingRawValues)
{
    const auto all = CodeLanguage::allCases();
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(all.front(), CodeLanguage::Auto);
    EXPECT_EQ(all.back(), CodeLanguage::Plain);
    for (CodeLanguage language : all)
        EXPECT_EQ(CodeLanguage::fromRawValue(language.rawValue()), language) << language.rawValue().toStdString();
    EXPECT_EQ(CodeLanguage(CodeLanguage::CSharp).rawValue(), QStringLiteral("csharp"));
    EXPECT_EQ(CodeLanguage(CodeLanguage::CSharp).displayName(), QStringLiteral("C#"));
    EXPECT_EQ(CodeLanguage(CodeLanguage::Bash).displayName(), QStringLiteral("Shell / Bash"));
    EXPECT_EQ(CodeLanguage::fromRawValue(u"Swift"), std::nullopt); // raw values are case-sensitive
    EXPECT_EQ(CodeLanguage::fromRawValue(u"js"), std::nullopt); // aliases are no raw values
}

TEST(CodeLanguage, ReadsAndWritesJsonAsRawValue)
{
    EXPECT_EQ(Json(CodeLanguage(CodeLanguage::TypeScript)), Json("typescript"));
    EXPECT_EQ(Json("yaml").get<CodeLanguage>(), CodeLanguage::Yaml);
    EXPECT_THROW(Json("yml").get<CodeLanguage>(), JsonDecodeError);
    EXPECT_THROW(Json(3).get<CodeLanguage>(), JsonDecodeError);
}

struct AliasCase
{
    std::optional<QString> word;
    CodeLanguage expected;
};

TEST(CodeLanguage, ResolvesWords)
{
    const AliasCase cases[] = {
        {std::nullopt, CodeLanguage::Auto},
        {QString(), CodeLanguage::Auto},
        {QStringLiteral("  Auto-Detect \n"), CodeLanguage::Auto},
        {QStringLiteral("autodetect"), CodeLanguage::Auto},
        {QStringLiteral("AUTO"), CodeLanguage::Auto},
        {QStringLiteral("JS"), CodeLanguage::JavaScript},
        {QStringLiteral(" Python3 "), CodeLanguage::Python},
        {QStringLiteral("Objective-C"), CodeLanguage::C},
        {QStringLiteral("c++"), CodeLanguage::C},
        {QStringLiteral("Swift"), CodeLanguage::Swift},
        {QStringLiteral("C#"), CodeLanguage::CSharp},
        {QStringLiteral("YML"), CodeLanguage::Yaml},
        {QStringLiteral("golang"), CodeLanguage::Go},
        {QStringLiteral("svg"), CodeLanguage::Html},
        {QStringLiteral("fish"), CodeLanguage::Bash},
        {QStringLiteral("PLAIN"), CodeLanguage::Plain},
        {QStringLiteral("txt"), CodeLanguage::Plain},
        {QStringLiteral("markdown"), CodeLanguage::Plain},
        {QStringLiteral("cobol"), CodeLanguage::Plain},
    };
    for (const AliasCase &c : cases) {
        const std::optional<QStringView> word = c.word ? std::optional<QStringView>(*c.word) : std::nullopt;
        EXPECT_EQ(CodeLanguage::fromAlias(word), c.expected) << (c.word ? c.word->toStdString() : "(no word)");
    }
}

struct DetectionCase
{
    QString code;
    CodeLanguage expected;
};

TEST(CodeLanguage, DetectsLanguageOfCode)
{
    const DetectionCase cases[] = {
        {QStringLiteral("{ \"a\": 1 }"), CodeLanguage::Json},
        {QStringLiteral("  [{\"a\": 1}]\n"), CodeLanguage::Json},
        {QStringLiteral("[1, 2, 3]"), CodeLanguage::Swift},
        {QStringLiteral("<div>hi</div>"), CodeLanguage::Html},
        {QStringLiteral("<?xml version=\"1.0\"?>"), CodeLanguage::Html},
        {QStringLiteral("hi <div>"), CodeLanguage::Swift},
        {QStringLiteral("<p><?php echo 1; ?></p>"), CodeLanguage::Php},
        {QStringLiteral("#!/usr/bin/env bash\necho hi"), CodeLanguage::Bash},
        {QStringLiteral("#!/usr/bin/env python3\nprint(1)"), CodeLanguage::Swift},
        {QStringLiteral("select name from users"), CodeLanguage::Sql},
        {QStringLiteral("SELECT name\nFROM users"), CodeLanguage::Sql},
        {QStringLiteral("SELECT 1"), CodeLanguage::Swift},
        {QStringLiteral("fn main() { println!(\"hi\"); }"), CodeLanguage::Rust},
        {QStringLiteral("fn main() {}"), CodeLanguage::Swift},
        {QStringLiteral("package main\nfunc main() {}"), CodeLanguage::Go},
        {QStringLiteral("func main() {}"), CodeLanguage::Swift},
        {QStringLiteral("fun main() { val x = 1 }"), CodeLanguage::Kotlin},
        {QStringLiteral("guard let x = y else { return }"), CodeLanguage::Swift},
        {QStringLiteral("def greet(name):"), CodeLanguage::Python},
        {QStringLiteral("def greet\nend"), CodeLanguage::Ruby},
        {QStringLiteral("def f(x)\n:\nend"), CodeLanguage::Ruby},
        {QStringLiteral("const x: number = 1"), CodeLanguage::TypeScript},
        {QStringLiteral("interface Point { x }\nconst p = 1"), CodeLanguage::TypeScript},
        {QStringLiteral("const x = 1"), CodeLanguage::JavaScript},
        {QStringLiteral("xs.map(x => x * 2)"), CodeLanguage::JavaScript},
        {QStringLiteral("hello world"), CodeLanguage::Swift},
        {QStringLiteral(" \n\t \r\n"), CodeLanguage::Plain},
        {QString(), CodeLanguage::Plain},
    };
    for (const DetectionCase &c : cases)
        EXPECT_EQ(CodeLanguage::detect(c.code), c.expected) << c.code.toStdString();
}

} // namespace
