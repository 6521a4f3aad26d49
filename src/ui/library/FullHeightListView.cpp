#include "ui/library/FullHeightListView.h"

FullHeightListView::FullHeightListView(QWidget *parent)
    : QListView(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void FullHeightListView::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QListView::setModel(model);
    rowsChanged();
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &FullHeightListView::rowsChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, &FullHeightListView::rowsChanged);
    connect(model, &QAbstractItemModel::rowsInserted, this, &FullHeightListView::rowsChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &FullHeightListView::rowsChanged);
    connect(model, &QAbstractItemModel::dataChanged, this, &FullHeightListView::rowsChanged);
}

void FullHeightListView::rowsChanged()
{
    m_contentHeight = -1;
    updateGeometry();
}

QSize FullHeightListView::sizeHint() const
{
    if (m_contentHeight < 0) {
        m_contentHeight = 0;
        const int rows = model() ? model()->rowCount(rootIndex()) : 0;
        for (int row = 0; row < rows; ++row)
            m_contentHeight += sizeHintForRow(row);
    }
    return {QListView::sizeHint().width(), m_contentHeight + 2 * frameWidth()};
}

QSize FullHeightListView::minimumSizeHint() const
{
    return {QListView::minimumSizeHint().width(), sizeHint().height()};
}
