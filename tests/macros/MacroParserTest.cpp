#include "macros/MacroParser.h"

#include "MacroTestPrinters.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

struct ParseCase
{
    const char *label;
    QString text;
    QList<ParsedMacro> expected;
};

ParsedMacro macro(MacroType type, qsizetype first, const QString &original)
{
    // Test texts are plain ASCII here, so one character per UTF-16 unit.
    return ParsedMacro{std::move(type), MacroRange{first, first + original.size() - 1}, original};
}

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

const ParseCase parseCases[] = {
    {"spaces and case do not matter", str("{{date}} {{ date }} {{DATE}}"),
     {macro(Macro::Date{}, 0, str("{{date}}")), macro(Macro::Date{}, 9, str("{{ date }}")),
      macro(Macro::Date{}, 20, str("{{DATE}}"))}},
    {"date offset is case-sensitive", str("{{DATE+1d}}{{date+1d}}"),
     {macro(Macro::Date{std::nullopt, DateOffset{1, DateOffsetUnit::Days}}, 11, str("{{date+1d}}"))}},
    {"date offset units and format", str("{{date+7d:MMMM d, yyyy}}{{date-90M}}{{date+1m}}"),
     {macro(Macro::Date{str("MMMM d, yyyy"), DateOffset{7, DateOffsetUnit::Days}}, 0, str("{{date+7d:MMMM d, yyyy}}")),
      macro(Macro::Date{std::nullopt, DateOffset{-90, DateOffsetUnit::Minutes}}, 24, str("{{date-90M}}")),
      macro(Macro::Date{std::nullopt, DateOffset{1, DateOffsetUnit::Months}}, 36, str("{{date+1m}}"))}},
    {"offset with an empty format or too many digits stays literal",
     str("{{date+1d:}}{{date+99999999999999999999d}}"), {}},
    {"unknown and empty macros stay literal", str("{{}} {{weather}} {{weather:x}} {{::}}"), {}},
    {"macros inside an unknown macro are not looked for", str("{{weather {{date}}}}"), {}},
    {"a recognised macro owns nested braces", str("{{snippet:a {{b}} c}}"),
     {macro(Macro::Snippet{str("a {{b}} c")}, 0, str("{{snippet:a {{b}} c}}"))}},
    {"an extra opening pair stays text", str("{{{{date}}"), {macro(Macro::Date{}, 2, str("{{date}}"))}},
    {"an unclosed opening leaves later macros alone", str("{{ {{cursor}}"),
     {macro(Macro::Cursor{}, 3, str("{{cursor}}"))}},
    {"conditions need a colon and text", str("{{if}}{{if:}}{{if a}}{{else:x}}{{elif:b}}{{endif}}"),
     {macro(Macro::ConditionalElse{}, 21, str("{{else:x}}")),
      macro(Macro::ConditionalElseIf{str("b")}, 31, str("{{elif:b}}")), macro(Macro::ConditionalEnd{}, 41, str("{{endif}}"))}},
    {"braces in a script string do not close it", str("{{js: return '}}'}}"),
     {macro(Macro::Javascript{str("return '}}'")}, 0, str("{{js: return '}}'}}"))}},
    {"braces in a script line comment do not close it", str("{{JavaScript: // }}\nreturn 1}}"),
     {macro(Macro::Javascript{str("// }}\nreturn 1")}, 0, str("{{JavaScript: // }}\nreturn 1}}"))}},
    {"braces in a block comment and escaped quotes", str("{{js:/* }} */ \"a\\\"}}\"}}"),
     {macro(Macro::Javascript{str("/* }} */ \"a\\\"}}\"")}, 0, str("{{js:/* }} */ \"a\\\"}}\"}}"))}},
    {"a space before js leaves code mode off", str("{{ js: return '}}'}}"),
     {macro(Macro::Javascript{str("return '")}, 0, str("{{ js: return '}}"))}},
    {"input positional form", str("{{input:Your Name:Name}}{{input}}"),
     {macro(Macro::Input{str("Your Name"), str("Name"), std::nullopt}, 0, str("{{input:Your Name:Name}}")),
      macro(Macro::Input{}, 24, str("{{input}}"))}},
    {"input key/value form without known keys", str("{{input:Formula:a=b}}"),
     {macro(Macro::Input{}, 0, str("{{input:Formula:a=b}}"))}},
    {"input key/value form", str("{{input:name=A\\\\B\\,C:default=x:width=12}}"),
     {macro(Macro::Input{str("A\\B\\,C"), str("x"), 12}, 0, str("{{input:name=A\\\\B\\,C:default=x:width=12}}"))}},
    {"textarea key/value with an unreadable number", str("{{textarea:rows=4:cols=wide:name=Notes}}"),
     {macro(Macro::Textarea{str("Notes"), std::nullopt, 4, std::nullopt}, 0,
            str("{{textarea:rows=4:cols=wide:name=Notes}}"))}},
    {"select positional form keeps colons", str("{{select:Size:S,M,L}}"),
     {macro(Macro::Select{std::nullopt, {str("Size:S"), str("M"), str("L")}, std::nullopt}, 0,
            str("{{select:Size:S,M,L}}"))}},
    {"escaped comma in select options", str("{{select:a\\,b,c}}{{select:options=x\\,y,z:default= z }}"),
     {macro(Macro::Select{std::nullopt, {str("a,b"), str("c")}, std::nullopt}, 0, str("{{select:a\\,b,c}}")),
      macro(Macro::Select{std::nullopt, {str("x,y"), str("z")}, str("z")}, 17,
            str("{{select:options=x\\,y,z:default= z }}"))}},
    {"optional forms", str("{{optional:default=YES:name=Signature}}{{optional:default=true}}{{/optional}}"),
     {macro(Macro::Optional{str("Signature"), true}, 0, str("{{optional:default=YES:name=Signature}}")),
      macro(Macro::Optional{std::nullopt, false}, 39, str("{{optional:default=true}}")),
      macro(Macro::OptionalEnd{}, 64, str("{{/optional}}"))}},
    {"random ranges", str("{{random}}{{random:50}}{{random:-5 - -1}}"),
     {macro(Macro::Random{0, 100}, 0, str("{{random}}")), macro(Macro::Random{0, 50}, 10, str("{{random:50}}")),
      macro(Macro::Random{-5, -1}, 23, str("{{random:-5 - -1}}"))}},
    {"unreadable random ranges", str("{{random:abc}}{{random:99999999999999999999}}"),
     {macro(Macro::Random{int64Max, int64Min}, 0, str("{{random:abc}}")),
      macro(Macro::Random{int64Max, int64Min}, 14, str("{{random:99999999999999999999}}"))}},
    {"key names are lower-cased and required", str("{{key:Tab}}{{key:}}"),
     {macro(Macro::Key{str("tab")}, 0, str("{{key:Tab}}"))}},
    {"argument-free macros", str("{{clipboard}}{{selection}}{{uuid:x}}"),
     {macro(Macro::Clipboard{}, 0, str("{{clipboard}}")), macro(Macro::SelectedText{}, 13, str("{{selection}}")),
      macro(Macro::Uuid{}, 26, str("{{uuid:x}}"))}},
    {"cursor range", str("Hi {{cursor}}!"), {macro(Macro::Cursor{}, 3, str("{{cursor}}"))}},
    {"ai named and positional forms", str("{{ai:prompt=Translate: hello:model=llama3}}{{ai:  }}"),
     {macro(Macro::Ai{str("Translate: hello"), std::nullopt, str("llama3")}, 0,
            str("{{ai:prompt=Translate: hello:model=llama3}}"))}},
    {"an offset format keeps its spaces, a plain format is trimmed", str("{{date+1d: yyyy}}{{date: yyyy}}{{Date:LONG}}"),
     {macro(Macro::Date{str(" yyyy"), DateOffset{1, DateOffsetUnit::Days}}, 0, str("{{date+1d: yyyy}}")),
      macro(Macro::Date{str("yyyy"), std::nullopt}, 17, str("{{date: yyyy}}")),
      macro(Macro::Date{str("LONG"), std::nullopt}, 31, str("{{Date:LONG}}"))}},
    {"offsets need ASCII digits and a one-line format",
     str("{{date+\u0661d}}{{date+1d:a\nb}}{{date+1x}}{{date+-1d}}"), {}},
    {"leading colons are passed over; colons alone are no macro", str("{{:date}}{{ :: }}"),
     {macro(Macro::Date{}, 0, str("{{:date}}"))}},
    {"arguments keep their letter case", str("{{Snippet:Sig}}{{if:name==val}}{{key: Space }}"),
     {macro(Macro::Snippet{str("Sig")}, 0, str("{{Snippet:Sig}}")),
      macro(Macro::ConditionalIf{str("name==val")}, 15, str("{{if:name==val}}")),
      macro(Macro::Key{str("space")}, 31, str("{{key: Space }}"))}},
    {"required arguments", str("{{ai}}{{js}}{{js:}}{{snippet}}{{elseif: }}"), {}},
    {"positional input skips a leading colon and keeps the rest", str("{{input::Default}}{{input:a: b :c}}"),
     {macro(Macro::Input{str("Default"), std::nullopt, std::nullopt}, 0, str("{{input::Default}}")),
      macro(Macro::Input{str("a"), str(" b :c"), std::nullopt}, 18, str("{{input:a: b :c}}"))}},
    {"escapes in key/value names and defaults", str("{{input:name=a\\:b:default=x\\ny}}"),
     {macro(Macro::Input{str("a:b"), str("x\ny"), std::nullopt}, 0, str("{{input:name=a\\:b:default=x\\ny}}"))}},
    {"textarea and optional take the whole argument as name", str("{{textarea:a:b}}{{optional:Sig nature}}{{optional}}"),
     {macro(Macro::Textarea{str("a:b"), std::nullopt, std::nullopt, std::nullopt}, 0, str("{{textarea:a:b}}")),
      macro(Macro::Optional{str("Sig nature"), false}, 16, str("{{optional:Sig nature}}")),
      macro(Macro::Optional{}, 39, str("{{optional}}"))}},
    {"select key/value form and a missing argument", str("{{select:name=Size:options=S, M ,L:default=M}}{{select:}}"),
     {macro(Macro::Select{str("Size"), {str("S"), str("M"), str("L")}, str("M")}, 0,
            str("{{select:name=Size:options=S, M ,L:default=M}}")),
      macro(Macro::Select{}, 46, str("{{select:}}"))}},
    {"random bounds are read as written", str("{{random: 7 }}{{random:5-1}}{{random:+3}}{{random:1.5}}"),
     {macro(Macro::Random{0, 7}, 0, str("{{random: 7 }}")), macro(Macro::Random{5, 1}, 14, str("{{random:5-1}}")),
      macro(Macro::Random{0, 3}, 28, str("{{random:+3}}")),
      macro(Macro::Random{int64Max, int64Min}, 41, str("{{random:1.5}}"))}},
    {"random texts to pick from", str("{{random:options=Hearts, Clubs\\,ace}}{{random:options=}}{{random:a=b}}"),
     {macro(Macro::Random{0, 0, {str("Hearts"), str("Clubs,ace")}}, 0, str("{{random:options=Hearts, Clubs\\,ace}}")),
      macro(Macro::Random{int64Max, int64Min, {}}, 37, str("{{random:options=}}")),
      macro(Macro::Random{int64Max, int64Min, {}}, 56, str("{{random:a=b}}"))}},
    {"one literal brace right before a macro", str("\\frac{{{cursor}}}{} {{{date}} x}}"),
     {macro(Macro::Cursor{}, 6, str("{{cursor}}")), macro(Macro::Date{}, 21, str("{{date}}"))}},
    {"more extra braces, or an unknown name, stay literal", str("{{{{cursor}}}} {{{weather}}}"), {}},
};

TEST(MacroParser, ParsesTheMacroForms)
{
    for (const ParseCase &c : parseCases)
        EXPECT_EQ(MacroParser::parse(c.text), c.expected) << c.label;
}

TEST(MacroParser, CountsRangesInCharacters)
{
    // A family emoji and an e with a combining accent are one character each.
    const QString text = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467 e\u0301 {{cursor}}");
    const QList<ParsedMacro> macros = MacroParser::parse(text);
    ASSERT_EQ(macros.size(), 1);
    EXPECT_EQ(macros[0].range, (MacroRange{4, 13}));
    EXPECT_EQ(macros[0].originalText, QStringLiteral("{{cursor}}"));

    // CR LF is one character; it ends a script line comment like a line feed.
    const QList<ParsedMacro> script = MacroParser::parse(QStringLiteral("{{js:// }}\r\nreturn 1}}"));
    ASSERT_EQ(script.size(), 1);
    EXPECT_EQ(script[0].range, (MacroRange{0, 20}));
}

TEST(MacroParser, ReadsAiArguments)
{
    struct AiCase
    {
        QString argument;
        std::optional<Macro::Ai> expected;
    };
    const AiCase cases[] = {
        {str("Summarize $selected"), Macro::Ai{str("Summarize $selected"), std::nullopt, std::nullopt}},
        {str("prompt=Write a haiku:provider=ollama:model=llama3"),
         Macro::Ai{str("Write a haiku"), str("ollama"), str("llama3")}},
        {str("a\\:b:c"), Macro::Ai{str("a:b:c"), std::nullopt, std::nullopt}},
        // An empty named prompt falls back to the positional parts, dropping the extras.
        {str("Hello:prompt= :model=m"), Macro::Ai{str("Hello"), std::nullopt, std::nullopt}},
        {str("prompt=:model=m"), std::nullopt},
        {str(" \n "), std::nullopt},
    };
    for (const AiCase &c : cases) {
        const std::optional<MacroType> parsed = MacroParser::parseAI(c.argument);
        if (!c.expected)
            EXPECT_FALSE(parsed) << c.argument.toStdString();
        else
            EXPECT_EQ(parsed, MacroType(*c.expected)) << c.argument.toStdString();
    }
}

TEST(MacroParser, SplitsArgumentsOptionsAndPairs)
{
    EXPECT_EQ(MacroParser::splitArguments(str("a\\:b:c\\n\\,\\\\:")),
              QStringList({str("a:b"), str("c\n\\,\\\\"), QString()}));
    EXPECT_EQ(MacroParser::splitArguments(QString()), QStringList{QString()});
    EXPECT_EQ(MacroParser::splitArguments(str("x\\")), QStringList{str("x\\")});
    EXPECT_EQ(MacroParser::splitOptions(str(" a , b\\\\c,")), QStringList({str("a"), str("b\\c"), QString()}));
    EXPECT_EQ(MacroParser::splitOptions(QString()), QStringList());
    EXPECT_EQ(MacroParser::unescapeBackslashes(str("a\\bc\\")), str("abc\\"));

    const QHash<QString, QString> pairs = MacroParser::parseKeyValuePairs(str("Name=x=y:=z:w=:k=1:K=2"));
    EXPECT_EQ(pairs, (QHash<QString, QString>{{str("name"), str("x=y")}, {str("k"), str("2")}}));
}

TEST(MacroParser, HandlesLargeTextsWithoutMacros)
{
    const QString unclosed = QStringLiteral("{{").repeated(200'000) + QStringLiteral("x");
    EXPECT_TRUE(MacroParser::parse(unclosed).isEmpty());

    const QString text = QStringLiteral("{{") + QStringLiteral("a").repeated(500'000) + QStringLiteral("{{uuid}}");
    const QList<ParsedMacro> macros = MacroParser::parse(text);
    ASSERT_EQ(macros.size(), 1);
    EXPECT_EQ(macros[0].range.first, 500'002);
}

} // namespace
