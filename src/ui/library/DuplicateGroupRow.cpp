#include "ui/library/DuplicateGroupRow.h"

#include "ui/library/DuplicateGroupsModel.h"
#include "ui/library/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int inset = 8;
constexpr int lineSpacing = 4;
constexpr int gapBelow = 8;
constexpr int usesSpacing = 6;

int entryHeight()
{
    return std::max(
        QFontMetrics(Theme::Font::appCaption()).height(), QFontMetrics(Theme::Font::appCaption2()).height());
}

bool isLast(const QModelIndex &index)
{
    return index.row() + 1 == index.model()->rowCount(index.parent());
}

const QFont &keyFont()
{
    static const QFont font = [] {
        QFont made = Theme::Font::appBody();
        made.setFamily(QStringLiteral("monospace"));
        made.setStyleHint(QFont::Monospace);
        made.setWeight(QFont::Medium);
        return made;
    }();
    return font;
}

} // namespace

void DuplicateGroupRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QPalette &palette = option.palette;
    QColor tint = Theme::Color::appWarning().resolved(palette);
    tint.setAlphaF(0.1f);
    QRect box = option.rect;
    if (!isLast(index))
        box.setBottom(box.bottom() - gapBelow);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(box), 6, 6);
    painter->fillPath(rounded, tint);

    const QRect inner = box.adjusted(inset, inset, -inset, -inset);
    const QFontMetrics keyMetrics(keyFont());
    painter->setFont(keyFont());
    painter->setPen(palette.color(QPalette::WindowText));
    painter->drawText(QRect(inner.left(), inner.top(), inner.width(), keyMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        keyMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, inner.width()));

    const QStringList titles = index.data(DuplicateGroupsModel::TitlesRole).toStringList();
    const QStringList uses = index.data(DuplicateGroupsModel::UsesRole).toStringList();
    const QFontMetrics titleMetrics(Theme::Font::appCaption());
    const QFontMetrics usesMetrics(Theme::Font::appCaption2());
    painter->setPen(palette.color(QPalette::PlaceholderText));
    int top = inner.top() + keyMetrics.height();
    for (qsizetype entry = 0; entry < titles.size(); ++entry) {
        top += lineSpacing;
        const QRect line(inner.left(), top, inner.width(), entryHeight());
        const QString count = uses.value(entry);
        const int countWidth = usesMetrics.horizontalAdvance(count);
        painter->setFont(Theme::Font::appCaption2());
        painter->drawText(line, Qt::AlignRight | Qt::AlignVCenter, count);
        painter->setFont(Theme::Font::appCaption());
        const int titleWidth = std::max(0, line.width() - countWidth - usesSpacing);
        painter->drawText(QRect(line.left(), line.top(), titleWidth, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
            titleMetrics.elidedText(QStringLiteral("• ") + titles[entry], Qt::ElideRight, titleWidth));
        top += line.height();
    }
    painter->restore();
}

QSize DuplicateGroupRow::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto entries = int(index.data(DuplicateGroupsModel::TitlesRole).toStringList().size());
    const int height = inset + QFontMetrics(keyFont()).height() + entries * (lineSpacing + entryHeight()) + inset;
    return {0, height + (isLast(index) ? 0 : gapBelow)};
}
