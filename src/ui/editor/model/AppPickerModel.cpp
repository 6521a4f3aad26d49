#include "ui/editor/model/AppPickerModel.h"

#include "base/CaseInsensitiveCollator.h"
#include "base/UnicodeText.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

#include <algorithm>
#include <numeric>

namespace AppPickerModel {

namespace {

constexpr int iconSide = 32;

// Icons that no theme holds often lie loose in the pixmaps folders.
void addPixmapsFoldersToIconSearch()
{
    static const bool added = [] {
        QStringList paths = QIcon::fallbackSearchPaths();
        for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            paths.append(folder + QStringLiteral("/pixmaps"));
        QIcon::setFallbackSearchPaths(paths);
        return true;
    }();
    Q_UNUSED(added);
}

} // namespace

QList<PickerApplication> merged(const QList<ApplicationListing> &running, const QList<ApplicationListing> &installed)
{
    QList<PickerApplication> applications;
    QSet<QString> ids;
    for (const QList<ApplicationListing> *source : {&running, &installed}) {
        for (const ApplicationListing &listing : *source) {
            if (listing.bundleId.isEmpty() || listing.name.isEmpty() || ids.contains(listing.bundleId))
                continue;
            ids.insert(listing.bundleId);
            applications.append(
                {listing, UnicodeText::caseFoldKey(listing.name), UnicodeText::caseFoldKey(listing.bundleId)});
        }
    }
    const CaseInsensitiveCollator collator;
    QList<QByteArray> keys;
    keys.reserve(applications.size());
    for (const PickerApplication &application : applications)
        keys.append(collator.sortKey(application.listing.name));
    QList<qsizetype> order(applications.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keys[a] < keys[b]; });
    QList<PickerApplication> sorted;
    sorted.reserve(applications.size());
    for (qsizetype index : order)
        sorted.append(std::move(applications[index]));
    return sorted;
}

QList<PickerApplication> filtered(const QList<PickerApplication> &available, const QString &searchText)
{
    if (searchText.isEmpty())
        return available;
    const QString needle = UnicodeText::caseFoldKey(searchText);
    QList<PickerApplication> matches;
    for (const PickerApplication &application : available) {
        if (application.foldedName.contains(needle) || application.foldedBundleId.contains(needle))
            matches.append(application);
    }
    return matches;
}

QSet<QString> selectedIds(const QList<AppIdentifier> &selected)
{
    QSet<QString> ids;
    for (const AppIdentifier &application : selected)
        ids.insert(application.bundleId);
    return ids;
}

QList<AppIdentifier> toggled(QList<AppIdentifier> selected, const AppIdentifier &application)
{
    const auto found = std::find_if(selected.begin(), selected.end(),
        [&](const AppIdentifier &entry) { return entry.bundleId == application.bundleId; });
    if (found != selected.end())
        selected.erase(found);
    else
        selected.append(application);
    return selected;
}

QIcon iconOf(const ApplicationListing &listing)
{
    addPixmapsFoldersToIconSearch();
    QIcon icon;
    if (QDir::isAbsolutePath(listing.iconName)) {
        if (QFileInfo::exists(listing.iconName))
            icon = QIcon(listing.iconName);
    } else if (!listing.iconName.isEmpty()) {
        icon = QIcon::fromTheme(listing.iconName);
    }
    if (icon.isNull() && !listing.windowIcon.isNull())
        icon = QIcon(QPixmap::fromImage(listing.windowIcon));
    return icon;
}

std::optional<QByteArray> iconPngData(const QIcon &icon)
{
    if (icon.isNull())
        return std::nullopt;
    QImage image(iconSide, iconSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        icon.paint(&painter, image.rect());
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

AppIdentifier identifierOf(const ApplicationListing &listing)
{
    return {listing.bundleId, listing.name, iconPngData(iconOf(listing))};
}

} // namespace AppPickerModel
