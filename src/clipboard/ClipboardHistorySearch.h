#pragma once

#include "clipboard/ClipboardHistoryItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

// The derived forms of the history's items, made once per item and kept
// while the item stays: the lower-cased texts the search compares, and the
// canonical (NFC) form of the content under which equal copies are found.
class ClipboardHistorySearch final
{
public:
    // The items, in their order, whose lower-cased content, source name or
    // source bundle id contains the lower-cased query. An empty query gives
    // the list itself; a query of spaces is searched for as it is.
    QList<ClipboardHistoryItem> search(const QList<ClipboardHistoryItem> &items, const QString &query);
    // The content's canonical form, under which canonically equivalent texts
    // compare equal.
    const QString &canonicalContent(const ClipboardHistoryItem &item);
    // Forgets the forms of items that are no longer in the list.
    void keepOnly(const QList<ClipboardHistoryItem> &items);

private:
    struct Forms
    {
        // The content the forms were made from: an item loaded under a known
        // id with another text gets new forms.
        QString content;
        QString canonical;
        QString lowerContent;
        QString lowerName;
        QString lowerBundleId;
    };
    const Forms &formsOf(const ClipboardHistoryItem &item);

    QHash<QUuid, Forms> m_forms;
};
