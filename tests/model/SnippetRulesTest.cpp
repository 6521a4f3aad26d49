#include "model/Snippet.h"
#include "model/SnippetGroup.h"

#include <gtest/gtest.h>

namespace {

Snippet snippetWith(const QString &abbreviation, const QString &label, const QString &content)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.abbreviation = abbreviation;
    snippet.label = label;
    snippet.content = content;
    return snippet;
}

TEST(SnippetDisplayTitle, PrefersLabelThenAbbreviationThenFirstLine)
{
    const struct
    {
        QString abbreviation, label, content, title;
    } cases[] = {
        {QStringLiteral(";sig"), QStringLiteral("  Two words \t"), QString(), QStringLiteral("Two words")},
        {QStringLiteral(";sig"), QString(), QStringLiteral("Body"), QStringLiteral(";sig")},
        {QStringLiteral(" "), QStringLiteral("\u00A0"), QStringLiteral("\n\n   word  \nsecond"), QStringLiteral("word")},
        {QString(), QString(), QStringLiteral("\r\n\u2028 x"), QStringLiteral("x")},
        {QString(), QString(), QStringLiteral(" \n \u0085 "), QStringLiteral("Untitled Snippet")},
        {QString(), QString(), QString(), QStringLiteral("Untitled Snippet")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(snippetWith(c.abbreviation, c.label, c.content).displayTitle(), c.title) << c.content.toStdString();
}

SnippetGroup group(const QUuid &id, std::optional<QUuid> parent, bool enabled,
                   std::optional<TriggerMode> trigger = std::nullopt,
                   std::optional<CaseSensitivity> sensitivity = std::nullopt)
{
    SnippetGroup g;
    g.id = id;
    g.name = QStringLiteral("group");
    g.parentId = parent;
    g.isEnabled = enabled;
    g.defaultTriggerMode = trigger;
    g.defaultCaseSensitivity = sensitivity;
    return g;
}

class SnippetGroupChain : public ::testing::Test
{
protected:
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    Snippet snippet = [this] {
        Snippet s = snippetWith(QStringLiteral(";x"), QString(), QString());
        s.groupId = a;
        return s;
    }();
};

TEST_F(SnippetGroupChain, IsActiveOnlyWhenNoGroupUpTheChainIsDisabled)
{
    const struct
    {
        const char *name;
        QList<SnippetGroup> groups;
        bool active;
    } cases[] = {
        {"parent disabled", {group(a, b, true), group(b, std::nullopt, false)}, false},
        {"parent missing", {group(a, b, true)}, true},
        {"own group disabled", {group(a, std::nullopt, false)}, false},
        {"cycle of enabled groups", {group(a, b, true), group(b, a, true)}, true},
        {"cycle reaching a disabled group", {group(a, b, true), group(b, a, false)}, false},
        {"group points at itself", {group(a, a, true)}, true},
        {"first of two sharing an id wins", {group(a, std::nullopt, false), group(a, std::nullopt, true)}, false},
        {"no groups", {}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(snippet.isActive(c.groups), c.active) << c.name;
}

TEST_F(SnippetGroupChain, SnippetOwnStateDecidesFirst)
{
    const QList<SnippetGroup> enabled{group(a, std::nullopt, true)};
    Snippet disabled = snippet;
    disabled.isEnabled = false;
    Snippet deleted = snippet;
    deleted.deletedAt = QDateTime::currentDateTimeUtc();
    Snippet blank = snippet;
    blank.abbreviation = QStringLiteral("   ");
    Snippet ungrouped = snippet;
    ungrouped.groupId.reset();
    EXPECT_TRUE(snippet.isActive(enabled));
    EXPECT_FALSE(disabled.isActive(enabled));
    EXPECT_FALSE(deleted.isActive(enabled));
    EXPECT_FALSE(blank.isActive(enabled));
    EXPECT_TRUE(ungrouped.isActive({group(a, std::nullopt, false)}));
}

TEST_F(SnippetGroupChain, SettlesEachEffectiveValueAtTheNearestLevel)
{
    const struct
    {
        const char *name;
        std::optional<TriggerMode> ownTrigger;
        CaseSensitivity ownCase;
        QList<SnippetGroup> groups;
        EffectiveTriggerSettings expected;
    } cases[] = {
        {"snippet sets both",
         TriggerMode::Immediate,
         CaseSensitivity::Sensitive,
         {group(a, b, true, TriggerMode::Manual, CaseSensitivity::Insensitive)},
         {TriggerMode::Immediate, CaseSensitivity::Sensitive}},
        {"group then parent",
         std::nullopt,
         CaseSensitivity::Auto,
         {group(a, b, true, TriggerMode::Manual), group(b, std::nullopt, true, std::nullopt, CaseSensitivity::Insensitive)},
         {TriggerMode::Manual, CaseSensitivity::Insensitive}},
        {"group's auto is a choice",
         std::nullopt,
         CaseSensitivity::Auto,
         {group(a, b, true, TriggerMode::Manual, CaseSensitivity::Auto),
          group(b, std::nullopt, true, std::nullopt, CaseSensitivity::Insensitive)},
         {TriggerMode::Manual, CaseSensitivity::Auto}},
        {"no groups", std::nullopt, CaseSensitivity::Auto, {}, {TriggerMode::Delimiter, CaseSensitivity::Auto}},
        {"cycle setting nothing",
         std::nullopt,
         CaseSensitivity::Auto,
         {group(a, b, true), group(b, a, true)},
         {TriggerMode::Delimiter, CaseSensitivity::Auto}},
        {"snippet case, group trigger",
         std::nullopt,
         CaseSensitivity::Sensitive,
         {group(a, std::nullopt, true, TriggerMode::Immediate, CaseSensitivity::Insensitive)},
         {TriggerMode::Immediate, CaseSensitivity::Sensitive}},
        {"disabled groups still count",
         std::nullopt,
         CaseSensitivity::Auto,
         {group(a, std::nullopt, false, TriggerMode::Manual)},
         {TriggerMode::Manual, CaseSensitivity::Auto}},
    };
    for (const auto &c : cases) {
        Snippet s = snippet;
        s.triggerMode = c.ownTrigger;
        s.caseSensitivity = c.ownCase;
        EXPECT_EQ(s.effectiveTriggerSettings(c.groups, TriggerMode::Delimiter, CaseSensitivity::Auto), c.expected)
            << c.name;
    }
}

} // namespace
