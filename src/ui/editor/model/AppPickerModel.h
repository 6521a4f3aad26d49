#pragma once

#include "model/AppIdentifier.h"
#include "platform/Workspace.h"

#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// An application the picker offers, with the folded texts the search
// compares, worked out once per scan.
struct PickerApplication
{
    ApplicationListing listing;
    QString foldedName;
    QString foldedBundleId;
};

// What the application picker does without its widgets: merging the scan,
// searching it and toggling the snippet's list.
namespace AppPickerModel {

// Running applications first, then installed ones, one entry per id (the
// first found wins, so a running application keeps its name and window
// icon), sorted by name ignoring case in the user's locale; equal names keep
// the order they were found in.
QList<PickerApplication> merged(const QList<ApplicationListing> &running, const QList<ApplicationListing> &installed);

// The entries whose name or id contains the search text, ignoring case;
// every entry for an empty text (blanks are not trimmed).
QList<PickerApplication> filtered(const QList<PickerApplication> &available, const QString &searchText);

// The ids the rows mark as chosen, read from the list itself so that marks
// follow every change of it.
QSet<QString> selectedIds(const QList<AppIdentifier> &selected);

// Without an entry of that id, the list gains the application at its end;
// with one, its first entry goes.
QList<AppIdentifier> toggled(QList<AppIdentifier> selected, const AppIdentifier &application);

// The icon a listing names: an absolute path as a file, else an icon of the
// theme (the pixmaps folders standing in), else the window's own icon; null
// when none draws. Main thread.
QIcon iconOf(const ApplicationListing &listing);

// The icon as a 32 by 32 pixel PNG, the form a snippet keeps; none for a
// null icon.
std::optional<QByteArray> iconPngData(const QIcon &icon);

// The record a chosen row adds to the snippet.
AppIdentifier identifierOf(const ApplicationListing &listing);

} // namespace AppPickerModel
