#pragma once

#include <QListView>

// A list that is as tall as all its rows and never scrolls itself, for a long
// list inside a scrolling page: the page scrolls, and the list still draws
// only the rows in sight. Its rows stand without spacing between them.
class FullHeightListView final : public QListView
{
    Q_OBJECT

public:
    explicit FullHeightListView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void rowsChanged();

    // Worked out when first asked for after the rows changed.
    mutable int m_contentHeight = -1;
};
