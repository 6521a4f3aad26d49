#include "ui/panels/SnippetMenuRow.h"

#include "model/RawEnum.h"

#include "ui/library/SelectionMark.h"
#include "ui/library/Theme.h"
#include "ui/panels/MenuBarListModel.h"
#include "ui/panels/MenuButton.h"
#include "ui/panels/PanelStyle.h"

#include <QPainter>

namespace {

using Kind = MenuBarListModel::Kind;

constexpr int paddingX = 12;
constexpr int snippetPaddingY = 4;
constexpr int headingPaddingY = 8;
constexpr int groupPaddingY = 4;
constexpr int groupExtraTop = 4;
constexpr int dividerPadding = 4;
constexpr int emptyPadding = 24;
constexpr int symbolWidth = 16;
constexpr int spacing = 8;
constexpr int lineSpacing = 1;

QColor faded(const QPalette &palette, qreal opacity)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(opacity);
    return color;
}

int lineHeight(const QFont &font)
{
    return QFontMetrics(font).height();
}

void drawElided(QPainter *painter, const QRect &rect, const QFont &font, const QColor &color, const QString &text,
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(rect, alignment, QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace

SnippetMenuRow::SnippetMenuRow(QObject *parent)
    : QStyledItemDelegate(parent)
{
    const int caption = lineHeight(Theme::Font::appCaptionMedium());
    m_heights[int(Kind::SectionHeading)] = caption + 2 * headingPaddingY;
    m_heights[int(Kind::RecentSnippet)] = MenuButton::rowHeight(true);
    m_heights[int(Kind::Divider)] = 1 + 2 * dividerPadding;
    m_heights[int(Kind::NoSnippets)] = lineHeight(Theme::Font::appCaption()) + 2 * emptyPadding;
    m_heights[int(Kind::GroupHeader)] = caption + 2 * groupPaddingY + groupExtraTop;
    m_heights[int(Kind::Snippet)]
        = lineHeight(QFont()) + lineSpacing + lineHeight(Theme::Font::appCaptionMonospaced()) + 2 * snippetPaddingY;
    for (const ContentType type : allCases<ContentType>())
        m_contentTypeSymbols[int(type)] = contentTypeSymbol(type);
    m_macroSymbol = PanelStyle::symbol(QStringLiteral("tools-wizard"), QStyle::SP_FileDialogDetailedView);
    m_groupSymbol = PanelStyle::symbol(QStringLiteral("folder"), QStyle::SP_DirIcon);
}

QIcon SnippetMenuRow::contentTypeSymbol(ContentType type)
{
    switch (type) {
    case ContentType::PlainText:
        return PanelStyle::symbol(QStringLiteral("text-x-generic"), QStyle::SP_FileIcon);
    case ContentType::RichText:
        return PanelStyle::symbol(QStringLiteral("x-office-document"), QStyle::SP_FileDialogDetailedView);
    case ContentType::Markdown:
        return PanelStyle::symbol(QStringLiteral("text-x-markdown"), QStyle::SP_FileDialogInfoView);
    case ContentType::Code:
        return PanelStyle::symbol(QStringLiteral("text-x-script"), QStyle::SP_FileDialogContentsView);
    case ContentType::JavaScript:
        return PanelStyle::symbol(QStringLiteral("application-javascript"), QStyle::SP_CommandLink);
    case ContentType::Image:
        return PanelStyle::symbol(QStringLiteral("image-x-generic"), QStyle::SP_DesktopIcon);
    }
    return {};
}

QSize SnippetMenuRow::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return {option.rect.width(), m_heights[index.data(MenuBarListModel::KindRole).toInt()]};
}

void SnippetMenuRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto kind = Kind(index.data(MenuBarListModel::KindRole).toInt());
    const QPalette &palette = option.palette;
    const QString title = index.data(MenuBarListModel::TitleRole).toString();
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case Kind::SectionHeading:
        drawElided(painter, row.adjusted(paddingX, 0, -paddingX, 0), Theme::Font::appCaptionMedium(),
            PanelStyle::secondaryColor(palette), title.toUpper());
        break;
    case Kind::RecentSnippet: {
        // The keyboard's row in the palette's selection colours, its texts
        // in the selection's text colour.
        const bool current = option.state.testFlag(QStyle::State_HasFocus);
        QPalette shown = palette;
        if (current) {
            SelectionMark::paint(*painter, row, palette, palette.color(QPalette::Window), 6);
            const QColor text = palette.color(QPalette::HighlightedText);
            for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
                shown.setColor(role, text);
            for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
                shown.setColor(role, palette.color(QPalette::Highlight));
            shown.setColor(QPalette::PlaceholderText, Theme::secondaryOn(text, palette.color(QPalette::Highlight)));
        }
        MenuButton::paintRow(*painter, row, shown,
            {title, index.data(MenuBarListModel::SubtitleRole).toString(), {}, {}},
            !current && option.state.testFlag(QStyle::State_MouseOver));
        break;
    }
    case Kind::Divider: {
        const int y = row.center().y();
        painter->setPen(faded(palette, 0.15));
        painter->drawLine(row.left(), y, row.right(), y);
        break;
    }
    case Kind::NoSnippets:
        drawElided(
            painter, row, Theme::Font::appCaption(), PanelStyle::secondaryColor(palette), title, Qt::AlignCenter);
        break;
    case Kind::GroupHeader: {
        QRect inner = row.adjusted(paddingX, groupExtraTop, -paddingX, 0);
        if (!index.data(MenuBarListModel::HasGroupRole).toBool()) {
            drawElided(painter, inner, Theme::Font::appCaptionMedium(), PanelStyle::secondaryColor(palette), title);
            break;
        }
        const int size = lineHeight(PanelStyle::caption2());
        painter->setOpacity(0.6);
        m_groupSymbol.paint(painter, QRect(inner.left(), inner.center().y() - size / 2, size, size));
        painter->setOpacity(1);
        inner.setLeft(inner.left() + size + 4);
        drawElided(painter, inner, Theme::Font::appCaptionMedium(), PanelStyle::secondaryColor(palette), title);
        break;
    }
    case Kind::Snippet: {
        // The keyboard's row in the palette's selection colours, which
        // stand out from the rows around it.
        const bool current = option.state.testFlag(QStyle::State_HasFocus);
        const QColor text = palette.color(current ? QPalette::HighlightedText : QPalette::WindowText);
        if (current)
            SelectionMark::paint(*painter, row, palette, palette.color(QPalette::Window), 6);
        // Half strength for a disabled snippet; it stays clickable.
        painter->setOpacity(index.data(MenuBarListModel::IsEnabledRole).toBool() ? 1.0 : 0.5);
        QRect inner = row.adjusted(paddingX, snippetPaddingY, -paddingX, -snippetPaddingY);
        const int symbolSize = lineHeight(Theme::Font::appCaption());
        m_contentTypeSymbols[index.data(MenuBarListModel::ContentTypeRole).toInt()].paint(painter,
            QRect(inner.left() + (symbolWidth - symbolSize) / 2, inner.center().y() - symbolSize / 2, symbolSize,
                symbolSize),
            Qt::AlignCenter, QIcon::Disabled);
        inner.setLeft(inner.left() + symbolWidth + spacing);
        if (index.data(MenuBarListModel::HasMacrosRole).toBool()) {
            const int size = lineHeight(PanelStyle::caption2());
            m_macroSymbol.paint(painter, QRect(inner.right() - size + 1, inner.center().y() - size / 2, size, size),
                Qt::AlignCenter, QIcon::Disabled);
            inner.setRight(inner.right() - size - spacing);
        }
        const int titleHeight = lineHeight(QFont());
        drawElided(painter, QRect(inner.left(), inner.top(), inner.width(), titleHeight), QFont(), text, title);
        drawElided(painter,
            QRect(inner.left(), inner.top() + titleHeight + lineSpacing, inner.width(),
                lineHeight(Theme::Font::appCaptionMonospaced())),
            Theme::Font::appCaptionMonospaced(),
            current ? Theme::secondaryOn(text, palette.color(QPalette::Highlight))
                    : PanelStyle::secondaryColor(palette),
            index.data(MenuBarListModel::SubtitleRole).toString());
        break;
    }
    }
    painter->restore();
}
