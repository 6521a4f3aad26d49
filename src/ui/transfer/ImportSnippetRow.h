#pragma once

#include <QStyledItemDelegate>

// Draws the preview's rows: section headers with their symbol, imported
// snippets (abbreviation, a wand when the content has macros, the label
// under it, the start of the content on the right; disabled ones at half
// opacity), and warnings and errors in their colours.
class ImportSnippetRow final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static inline const QString macrosHelp = QStringLiteral("Contains macros that will be converted");

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // Where a snippet row draws its wand symbol.
    static QRect macrosSymbolRect(const QStyleOptionViewItem &option, const QModelIndex &index);

private:
    void paintSection(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintSnippet(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintMessage(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
};
