#include "ui/library/DuplicateGroupsModel.h"

#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(DuplicateGroupsModelTest, SortsKeysByTheScalarsOfTheirComposedForm)
{
    // Decomposed "é" sorts as U+00E9, after "f"; U+FF5E comes before an emoji
    // outside the basic plane, which UTF-16 units would put first; capitals
    // before small letters, whatever the locale says.
    const QStringList keys {u"\U0001F600"_qs, u"e\u0301"_qs, u"f"_qs, u"\uFF5E"_qs, u"a"_qs, u"Z"_qs};
    EXPECT_EQ(DuplicateGroupsModel::sortedKeys(keys),
        (QStringList {u"Z"_qs, u"a"_qs, u"f"_qs, u"e\u0301"_qs, u"\uFF5E"_qs, u"\U0001F600"_qs}));
}

TEST(DuplicateGroupsModelTest, KeepsItsRowsWhenOnlyUseCountsChange)
{
    Snippet upper = SnippetFixtures::snippet(u";SIG"_qs);
    const Snippet lower = SnippetFixtures::snippet(u";sig"_qs);
    const Snippet other = SnippetFixtures::snippet(u";addr"_qs);
    QHash<QString, QList<Snippet>> groups {{u";sig"_qs, {upper, lower}}, {u";addr"_qs, {other, other}}};
    DuplicateGroupsModel model;
    model.setGroups(groups, {u";addr"_qs, u";gone"_qs, u";sig"_qs});
    ASSERT_EQ(model.rowCount(), 2) << "a key without a group is left out";
    EXPECT_EQ(model.index(1).data().toString(), u";sig"_qs);
    EXPECT_EQ(
        model.index(1).data(Qt::AccessibleTextRole).toString(), u";sig; ;SIG label, 0 uses; ;sig label, 0 uses"_qs);

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    upper.useCount = 3;
    groups[u";sig"_qs] = {upper, lower};
    model.setGroups(groups, {u";addr"_qs, u";sig"_qs});
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(
        model.index(1).data(DuplicateGroupsModel::UsesRole).toStringList(), (QStringList {u"3 uses"_qs, u"0 uses"_qs}));

    upper.label = u"Signature"_qs;
    groups[u";sig"_qs] = {upper, lower};
    model.setGroups(groups, {u";addr"_qs, u";sig"_qs});
    EXPECT_EQ(resets.size(), 1) << "a new title is a new row";
    EXPECT_EQ(model.index(1).data(DuplicateGroupsModel::TitlesRole).toStringList(),
        (QStringList {u"Signature"_qs, u";sig label"_qs}));
}

} // namespace
