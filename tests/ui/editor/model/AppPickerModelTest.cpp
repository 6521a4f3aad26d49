#include "ui/editor/model/AppPickerModel.h"
#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

ApplicationListing app(const QString &id, const QString &name, const QString &icon = {})
{
    return {id, name, icon, {}};
}

QStringList names(const QList<PickerApplication> &applications)
{
    QStringList result;
    for (const PickerApplication &application : applications)
        result << application.listing.name;
    return result;
}

TEST(AppPickerModel, ListsEachIdOnceRunningFirstSortedByName)
{
    const QList<PickerApplication> merged
        = AppPickerModel::merged({app(u"debian-xterm"_qs, u"XTerm"_qs, u"running-icon"_qs),
                                     app(u"debian-xterm"_qs, u"XTerm"_qs), app(u"zebra"_qs, u"zebra"_qs)},
            {app(u"debian-xterm"_qs, u"Installed XTerm"_qs), app(u"alpha"_qs, u"Alpha"_qs), app(u"beta"_qs, u"beta"_qs),
                app(u"beta-copy"_qs, u"Beta"_qs), app(u"nameless"_qs, QString())});
    EXPECT_EQ(names(merged), QStringList({u"Alpha"_qs, u"beta"_qs, u"Beta"_qs, u"XTerm"_qs, u"zebra"_qs}));
    EXPECT_EQ(merged[3].listing.iconName, u"running-icon"_qs) << "the running application keeps its own listing";
}

TEST(AppPickerModel, SearchesNamesAndIdsIgnoringCase)
{
    const QList<PickerApplication> available = AppPickerModel::merged({},
        {app(u"org.gnome.TextEditor"_qs, u"Text Editor"_qs), app(u"debian-xterm"_qs, u"XTerm"_qs),
            app(u"vim"_qs, u"Vim"_qs)});
    EXPECT_EQ(names(AppPickerModel::filtered(available, u"xter"_qs)), QStringList({u"XTerm"_qs}));
    EXPECT_EQ(names(AppPickerModel::filtered(available, u"GNOME"_qs)), QStringList({u"Text Editor"_qs}));
    EXPECT_EQ(names(AppPickerModel::filtered(available, u" "_qs)), QStringList({u"Text Editor"_qs}));
    EXPECT_EQ(AppPickerModel::filtered(available, QString()).size(), 3);
}

TEST(AppPickerModel, TogglingTakesOutTheFirstEntryOrAppendsAndMarksFollowTheList)
{
    const AppIdentifier xterm {u"debian-xterm"_qs, u"XTerm"_qs, {}};
    const AppIdentifier vim {u"vim"_qs, u"Vim"_qs, {}};
    QList<AppIdentifier> selected = AppPickerModel::toggled({vim}, xterm);
    EXPECT_EQ(selected, QList<AppIdentifier>({vim, xterm}));
    EXPECT_EQ(AppPickerModel::selectedIds(selected), QSet<QString>({u"vim"_qs, u"debian-xterm"_qs}));
    selected = AppPickerModel::toggled(selected, vim);
    EXPECT_EQ(selected, QList<AppIdentifier>({xterm}));
    // Removing one entry and adding another keeps the count: the marks still
    // follow, because they are read from the list itself.
    EXPECT_EQ(AppPickerModel::selectedIds(AppPickerModel::toggled(AppPickerModel::toggled(selected, xterm), vim)),
        QSet<QString>({u"vim"_qs}));
}

TEST(AppPickerModel, DrawsAChosenIconAsA32PixelPng)
{
    QImage window(64, 64, QImage::Format_ARGB32);
    window.fill(Qt::red);
    const ApplicationListing listing {u"tool"_qs, u"Tool"_qs, u"/nonexistent/icon.png"_qs, window};
    const AppIdentifier identifier = AppPickerModel::identifierOf(listing);
    ASSERT_TRUE(identifier.iconData);
    const QImage png = QImage::fromData(*identifier.iconData, "PNG");
    EXPECT_EQ(png.size(), QSize(32, 32)) << "a missing icon file falls back to the window's icon";
    EXPECT_FALSE(AppPickerModel::identifierOf(app(u"bare"_qs, u"Bare"_qs)).iconData);
}

} // namespace
