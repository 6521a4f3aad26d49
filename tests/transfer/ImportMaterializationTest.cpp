#include "transfer/ImportMaterialization.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

ImportedGroup group(const QString &name, std::optional<QString> parent = std::nullopt)
{
    return ImportedGroup {QUuid::createUuid(), name, {}, std::move(parent)};
}

// Each made group as "name" or "name in <parent's name>".
QStringList hierarchy(const ImportResult &result)
{
    const auto made = ImportMaterialization::materialize(result, [](const ImportedSnippet &) { return std::nullopt; }, {});
    QHash<QUuid, QString> names;
    for (const auto &g : made.groups)
        names.insert(g.id, g.name);
    QStringList lines;
    for (const auto &g : made.groups)
        lines.append(g.parentId ? g.name + u" in "_s + names.value(*g.parentId) : g.name);
    return lines;
}

} // namespace

TEST(ImportMaterializationTest, LinksParentsByNameAndNeverIntoALoop)
{
    ImportResult loops;
    loops.groups = {group(u"A"_s, u"B"_s), group(u"B"_s, u"A"_s), group(u"C"_s, u"A"_s), group(u"D"_s, u"nowhere"_s)};
    EXPECT_EQ(hierarchy(loops), (QStringList {u"A"_s, u"B"_s, u"C"_s, u"D"_s}));

    ImportResult shared;
    shared.groups
        = {group(u"Work"_s), group(u"Work"_s, u"Work"_s), group(u"Mail"_s, u"Work"_s), group(u"mail"_s, u"work"_s)};
    EXPECT_EQ(hierarchy(shared), (QStringList {u"Work"_s, u"Work in Work"_s, u"Mail in Work"_s, u"mail"_s}));

    ImportResult selfParent;
    selfParent.groups = {group(u"Work"_s, u"Work"_s), group(u"Mail"_s, u"Work"_s)};
    EXPECT_EQ(hierarchy(selfParent), (QStringList {u"Work"_s, u"Mail"_s}));
}

TEST(ImportMaterializationTest, FillsEverySnippetFieldAndAddsTheFallbackGroupLast)
{
    ImportResult result;
    result.groups = {group(u"G"_s)};
    result.groups[0].snippets
        = {ImportedSnippet {QUuid::createUuid(), u":x:"_s, u"body"_s, std::nullopt, u"other"_s, false}};
    result.ungroupedSnippets = {ImportedSnippet {QUuid::createUuid(), u";u"_s, u"u"_s, u""_s, std::nullopt, true}};
    result.importSource = ImportSource {ImportSourceType::RaycastJSON, u"f.json"_s, QDateTime::currentDateTimeUtc()};
    const auto made = ImportMaterialization::materialize(
        result, [](const ImportedSnippet &snippet) { return ImportModel::triggerMode(snippet); }, {});
    ASSERT_EQ(made.groups.size(), 2);
    EXPECT_EQ(made.groups[1].name, u"Imported"_s);
    EXPECT_EQ(made.groups[1].sortOrder, 1);
    ASSERT_EQ(made.snippets.size(), 2);
    EXPECT_EQ(made.snippets[0].label, u":x:"_s);
    EXPECT_EQ(made.snippets[0].groupId, made.groups[0].id);
    EXPECT_EQ(made.snippets[0].triggerMode, TriggerMode::Immediate);
    EXPECT_FALSE(made.snippets[0].isEnabled);
    EXPECT_EQ(made.snippets[0].importSource, result.importSource);
    EXPECT_EQ(made.snippets[1].label, u""_s);
    EXPECT_EQ(made.snippets[1].groupId, made.groups[1].id);
    EXPECT_FALSE(made.snippets[1].triggerMode);
}

TEST(ImportMaterializationTest, OurOwnRecordsLinkByTheirIdsAndKeepEveryField)
{
    const auto record = [](const QString &name, std::optional<QUuid> parent = std::nullopt) {
        SnippetGroup g;
        g.id = QUuid::createUuid();
        g.name = name;
        g.parentId = parent;
        g.isEnabled = false;
        g.sortOrder = 7;
        return g;
    };
    const SnippetGroup work = record(u"Work"_s);
    const SnippetGroup workMisc = record(u"Misc"_s, work.id);
    const SnippetGroup home = record(u"Home"_s);
    const SnippetGroup homeMisc = record(u"Misc"_s, home.id);
    const SnippetGroup deep = record(u"Deep"_s, homeMisc.id);
    ImportResult result;
    for (const auto &g : {work, workMisc, home, homeMisc, deep})
        result.groups.append(ImportedGroup {QUuid::createUuid(), g.name, {}, std::nullopt, g});
    Snippet kept;
    kept.id = QUuid::createUuid();
    kept.abbreviation = u"x+"_s;
    kept.contentType = ContentType::Code;
    kept.matchType = AbbreviationMatchType::Regex;
    kept.triggerMode = TriggerMode::Manual;
    kept.useCount = 3;
    result.ungroupedSnippets = {ImportedSnippet {QUuid::createUuid(), kept.abbreviation, {}, {}, {}, true,
        AbbreviationMatchType::Regex, std::make_shared<const Snippet>(kept)}};

    const auto made = ImportMaterialization::materialize(
        result, [](const ImportedSnippet &) { return std::optional<TriggerMode>(TriggerMode::Immediate); }, {});
    ASSERT_EQ(made.groups.size(), 5); // no fallback group: the record was ungrouped
    EXPECT_EQ(made.groups[1].parentId, made.groups[0].id);
    EXPECT_EQ(made.groups[4].parentId, made.groups[3].id);
    EXPECT_FALSE(made.groups[4].isEnabled);
    EXPECT_EQ(made.groups[4].sortOrder, 7);
    ASSERT_EQ(made.snippets.size(), 1);
    EXPECT_NE(made.snippets[0].id, kept.id);
    EXPECT_FALSE(made.snippets[0].groupId);
    EXPECT_EQ(made.snippets[0].contentType, ContentType::Code);
    EXPECT_EQ(made.snippets[0].triggerMode, TriggerMode::Manual);
    EXPECT_EQ(made.snippets[0].useCount, 3);
}

TEST(ImportModelTest, CountsTriggerCharactersAsGraphemes)
{
    EXPECT_EQ(ImportModel::triggerMode(u":a:"_s), TriggerMode::Immediate);
    EXPECT_EQ(ImportModel::triggerMode(u":e\u0301:"_s), TriggerMode::Immediate);
    EXPECT_FALSE(ImportModel::triggerMode(u"::"_s));
    EXPECT_FALSE(ImportModel::triggerMode(u":sig"_s));
    EXPECT_FALSE(ImportModel::triggerMode(u";sig"_s));
}
