#pragma once

#include "model/SnippetEnums.h"

#include <QIcon>
#include <QStyledItemDelegate>

#include <array>

// Draws the rows of the menu-bar panel's snippet list. A snippet row shows
// its content type's symbol, the display title over the abbreviation, and a
// wand when the content holds a macro; a disabled snippet is drawn at half
// strength and stays clickable. The same list's headings, "Recent" rows (in
// MenuButton's look), divider and empty text are drawn here too, so that
// one list view scrolls them all.
class SnippetMenuRow final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SnippetMenuRow(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The height of every row of a kind (MenuBarListModel::Kind), without a
    // style option: the panel sums them to size its list.
    int rowHeight(int kind) const { return m_heights[kind]; }

    static QIcon contentTypeSymbol(ContentType type);

private:
    std::array<int, 6> m_heights {};
    // Looked up once: a theme lookup per painted row costs a scroll step.
    std::array<QIcon, 6> m_contentTypeSymbols;
    QIcon m_macroSymbol;
    QIcon m_groupSymbol;
};
