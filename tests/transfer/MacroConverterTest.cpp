#include "ImportFixtures.h"

#include "macros/MacroParser.h"
#include "transfer/FillInMacros.h"
#include "transfer/ImportMacroConverter.h"
#include "transfer/TEMacroConverter.h"
#include "transfer/TypeIt4MeMacroConverter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Conversion
{
    QString input;
    QString expected;
};

void expectConversions(const std::function<QString(const QString &)> &convert, const std::vector<Conversion> &cases)
{
    for (const auto &each : cases)
        EXPECT_EQ(convert(each.input), each.expected) << each.input.toStdString();
}

} // namespace

TEST(TEMacroConverterTest, ConvertsTheCodesItKnowsAndLeavesTheRest)
{
    expectConversions(TEMacroConverter::convert,
        {
            {u"Dear %fill:name%,%|"_s, u"Dear {{input:name}},{{cursor}}"_s},
            {u"%@strftime{%Y-%m-%d}"_s, u"{{date:yyyy-MM-dd}}"_s},
            {u"%@strftime{}"_s, u"%@strftime{}"_s},
            {u"%date"_s, u"%date"_s},
            {u"%d."_s, u"{{date:MM/dd/yyyy}}."_s},
            {u"%fillpart:name=Extra%more%fillpartend%"_s, u"{{optional:name=Extra}}more{{/optional}}"_s},
            {u"%filltext:a\\%b%"_s, u"{{input:a%b}}"_s},
            {u"%filltext:50%% off%"_s, u"{{input:50% off}}"_s},
            {u"%filltext:x%%filltext:y%"_s, u"{{input:x}}{{input:y}}"_s},
            {u"%filltext:unterminated"_s, u"%filltext:unterminated"_s},
            {u"%fillpopup:Color%"_s, u"{{select:name=Color:options=}}"_s},
            {u"%fillpopup:name=Color:default=Red:Blue:Green%"_s, u"{{select:name=Color:options=Red,Blue,Green}}"_s},
            {u"%fillpopup::a%"_s, u"{{select:options=a}}"_s},
            {u"%key:tab% %key:space% %key:TAB%"_s, u"{{key:tab}} %key:space% %key:TAB%"_s},
            {u"no codes"_s, u"no codes"_s},
            // "%%" is one literal percent sign, outside codes and inside them.
            {u"printf(\"%%d items\")"_s, u"printf(\"%d items\")"_s},
            {u"%%%d and %d%%"_s, u"%{{date:MM/dd/yyyy}} and {{date:MM/dd/yyyy}}%"_s},
            {u"%filltext:50%% off% 100%%"_s, u"{{input:50% off}} 100%"_s},
            {u"%key:tab%%%d"_s, u"{{key:tab}}%d"_s},
            {u"%fillpart:x%a%fillpartend%%%"_s, u"{{optional:x}}a{{/optional}}%"_s},
            {u"%@strftime{%Y}%%|"_s, u"{{date:yyyy}}%|"_s},
        });
}

TEST(TypeIt4MeMacroConverterTest, ConvertsMarkersAndTags)
{
    expectConversions(TypeIt4MeMacroConverter::convert,
        {
            {u"⊢%Y-%m-%d⊣"_s, u"{{date:yyyy-MM-dd}}"_s},
            {u"⊢%Y-%m-%d@@@86400⊣"_s, u"{{date+1d:yyyy-MM-dd}}"_s},
            {u"⊢%H:%M@@@-7200⊣"_s, u"{{date-2H:HH:mm}}"_s},
            {u"⊢%H@@@90⊣ ⊢%H@@@5400⊣ ⊢%H@@@0.5⊣"_s, u"{{date+1M:HH}} {{date+90M:HH}} {{date+0d:HH}}"_s},
            {u"⊢%H@@@abc⊣ ⊢%H@@@0⊣ ⊢%H@@@1e400⊣"_s, u"{{date:HH}} {{date:HH}} {{date:HH}}"_s},
            {u"⊢filltext:name=City:width=20:default=Paris⊣"_s, u"{{input:City:Paris}}"_s},
            {u"⊢filltext:name=City⊣"_s, u"{{input:City}}"_s},
            {u"⊢filltext:name=Time:default=10:30⊣"_s, u"{{input:name=Time:default=10\\:30}}"_s},
            {u"⊢fillpopup:name=Size:default=S:M:L⊣"_s, u"{{select:S,M,L}}"_s},
            {u"⊢fillpopup:name=Size:default=::⊣"_s, u"{{select:}}"_s},
            {u"⊢fillarea:name=Notes:width=40:height=5⊣"_s, u"{{textarea:Notes}}"_s},
            {u"⊢fillarea:name=Notes:default=Hi⊣"_s, u"{{textarea:name=Notes:default=Hi}}"_s},
            {u"✄some text⌛"_s, u"some text"_s},
            {u"<date> <Date> <DATE> <Date:yyyy> <date:yyyy>"_s,
                u"{{date}} {{date}} <DATE> {{date:yyyy}} {{date:yyyy}}"_s},
            {u"<Popup:A|B> <fill:Name>"_s, u"{{select:A|B}} {{input:Name}}"_s},
            {u"<|> <cursor> ⎢ <Cursor> <CLIPBOARD>"_s, u"{{cursor}} {{cursor}} {{cursor}} <Cursor> <CLIPBOARD>"_s},
            {u"a\uFFFCb"_s, u"ab"_s},
        });
}

TEST(ImportMacroConverterTest, ConvertsRaycastPlaceholders)
{
    expectConversions(ImportMacroConverter::convertRaycast,
        {
            {u"{clipboard | uppercase}"_s, u"{{clipboard}}"_s},
            {u"{date format=\"%d.%m.%Y\" offset=\"+3d\"}"_s, u"{{date+3d:dd.MM.yyyy}}"_s},
            {u"{date offset=\"2 w\"}"_s, u"{{date+2w:MMMM d, yyyy}}"_s},
            {u"{date offset=\"soon\"}"_s, u"{{date:MMMM d, yyyy}}"_s},
            {u"{argument name=\"City\" options=\"Rome, ,Oslo\"}"_s, u"{{select:name=City:options=Rome,Oslo}}"_s},
            {u"{argument}"_s, u"{{input:Input}}"_s},
            {u"{argument name=\"x\" default=\"y\"}"_s, u"{{input:x:y}}"_s},
            {u"{argument name=\"When\" default=\"a:b\"}"_s, u"{{input:name=When:default=a\\:b}}"_s},
            {u"{time}"_s, u"{{time:h:mm a}}"_s},
            {u"{{date}} {unknown} {a{b}}"_s, u"{{date}} {unknown} {a{b}}"_s},
        });
}

TEST(ImportMacroConverterTest, ConvertsAlfredATextAndEspansoPlaceholders)
{
    expectConversions(ImportMacroConverter::convertAlfred,
        {
            {u"{time}"_s, u"{{time:HH:mm}}"_s},
            {u"{date:}"_s, u"{{date:}}"_s},
            {u"{snippet:}"_s, u"{snippet:}"_s},
            {u"{clipboard:3}"_s, u"{{clipboard}}"_s},
            {u"{date:%d de %B}"_s, u"{{date:dd 'de' MMMM}}"_s},
        });
    expectConversions(ImportMacroConverter::convertAText,
        {
            {u"[[Key: ESC]]"_s, u"{{key:escape}}"_s},
            {u"[[field:]]"_s, u"{{input:Input}}"_s},
            {u"[[Snippet:sig]] [[weather]] {time}"_s, u"{{snippet:sig}} [[weather]] {{time:HH:mm}}"_s},
        });
    const QHash<QString, EspansoVariable> variables {
        {u"mydate"_s, {u"mydate"_s, u"Date"_s, std::nullopt, std::nullopt, {}}},
        {u"run"_s, {u"run"_s, u"shell"_s, std::nullopt, std::nullopt, {}}},
        {u"pick"_s, {u"pick"_s, u"choice"_s, std::nullopt, std::nullopt, {u"a,b"_s, u"c"_s}}},
        {u"suit"_s, {u"suit"_s, u"random"_s, std::nullopt, std::nullopt, {u"Hearts"_s, u"Clubs"_s}}},
    };
    expectConversions([&](const QString &text) { return ImportMacroConverter::convertEspanso(text, variables); },
        {
            {u"{{ mydate }}"_s, u"{{date:yyyy-MM-dd}}"_s},
            {u"{{today}} {{Name}} {{form1.city}} {{run}}"_s,
                u"{{today}} {{input:Name}} {{input:city}} {{input:run}}"_s},
            {u"{{pick}}$|$"_s, u"{{select:name=pick:options=a\\,b,c}}{{cursor}}"_s},
            {u"{{suit}}"_s, u"{{random:options=Hearts,Clubs}}"_s},
            {u"\\frac{$|$}{}"_s, u"\\frac{{{cursor}}}{}"_s},
        });
}

TEST(ImportMacroConverterTest, MakesPlaceholderAbbreviationsFromNames)
{
    EXPECT_EQ(
        ImportMacroConverter::placeholderAbbreviation(u"  Weekly   Status\tReport "_s), u";;weekly-status-report"_s);
    EXPECT_FALSE(ImportMacroConverter::placeholderAbbreviation(u"   "_s));
    EXPECT_FALSE(ImportMacroConverter::placeholderAbbreviation(std::nullopt));
}

// Whatever the values hold, the macro parser reads back exactly the name,
// default and options the importer wrote.
TEST(FillInMacrosTest, WrittenFieldsReadBackExactly)
{
    const QStringList values {u"Plain"_s, u"a=b"_s, u"10:30"_s, u"one, two"_s, u"back\\slash"_s};
    for (const auto &name : values) {
        for (const auto &value : values) {
            SCOPED_TRACE((name + u" / "_s + value).toStdString());
            const auto input = MacroParser::parse(FillInMacros::input(name, value));
            ASSERT_EQ(input.size(), 1);
            const auto *field = std::get_if<Macro::Input>(&input[0].type);
            ASSERT_TRUE(field);
            EXPECT_EQ(field->name, name);
            EXPECT_EQ(field->defaultValue, value);

            const auto area = MacroParser::parse(FillInMacros::textarea(name, value));
            ASSERT_EQ(area.size(), 1);
            const auto *textarea = std::get_if<Macro::Textarea>(&area[0].type);
            ASSERT_TRUE(textarea);
            EXPECT_EQ(textarea->name, name);
            EXPECT_EQ(textarea->defaultValue, value);

            const auto random = MacroParser::parse(FillInMacros::randomChoice({value, name}));
            ASSERT_EQ(random.size(), 1);
            const auto *pick = std::get_if<Macro::Random>(&random[0].type);
            ASSERT_TRUE(pick);
            EXPECT_EQ(pick->options, (QStringList {value, name}));

            for (const std::optional<QString> &selectName : {std::optional<QString>(), std::optional<QString>(name)}) {
                const auto select = MacroParser::parse(FillInMacros::select(selectName, {value, u"other"_s}));
                ASSERT_EQ(select.size(), 1);
                const auto *choice = std::get_if<Macro::Select>(&select[0].type);
                ASSERT_TRUE(choice);
                EXPECT_EQ(choice->options, (QStringList {value, u"other"_s}));
                if (selectName) {
                    EXPECT_EQ(choice->name, name);
                }
            }
        }
    }
}
