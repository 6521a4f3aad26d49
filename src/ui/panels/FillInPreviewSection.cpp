#include "ui/panels/FillInPreviewSection.h"

#include "ui/library/Theme.h"
#include "ui/panels/PanelStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int areaMinimumHeight = 44;
constexpr int areaMaximumHeight = 100;
constexpr int areaPadding = 4;

} // namespace

FillInPreviewSection::FillInPreviewSection(QWidget *parent)
    : QWidget(parent)
    , m_area(new QPlainTextEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    const QMargins defaults = layout->contentsMargins();
    layout->setContentsMargins(defaults.left(), 10, defaults.right(), 10);
    layout->setSpacing(6);

    auto *caption = new QHBoxLayout;
    caption->setSpacing(4);
    auto *icon = new QLabel(this);
    const int iconSize = PanelStyle::captionMedium().pointSize() + 4;
    icon->setPixmap(PanelStyle::symbol(QStringLiteral("view-visible"), QStyle::SP_FileDialogContentsView)
                        .pixmap(iconSize, iconSize));
    auto *title = new QLabel(QStringLiteral("Preview"), this);
    title->setFont(PanelStyle::captionMedium());
    Theme::useSecondaryText(title);
    caption->addWidget(icon);
    caption->addWidget(title);
    caption->addStretch();
    layout->addLayout(caption);

    m_area->setObjectName(QStringLiteral("fill-in-preview"));
    m_area->setAccessibleName(QStringLiteral("Live Preview"));
    m_area->setReadOnly(true);
    m_area->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Out of the Tab chain, which runs through the fields to the buttons.
    m_area->setFocusPolicy(Qt::NoFocus);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A faint box of the secondary text colour, as the palette gives it.
    QColor fill = palette().color(QPalette::PlaceholderText);
    QColor outline = fill;
    fill.setAlphaF(0.08);
    outline.setAlphaF(0.2);
    m_area->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 6px; "
                                         "padding: %3px; }")
                              .arg(fill.name(QColor::HexArgb), outline.name(QColor::HexArgb))
                              .arg(areaPadding));
    layout->addWidget(m_area);
    setPreviewText({});
}

void FillInPreviewSection::setPreviewText(const QString &text)
{
    m_text = text;
    // An empty preview keeps one blank line.
    m_area->setPlainText(text.isEmpty() ? QStringLiteral(" ") : text);
    // As high as the text, within bounds; longer text scrolls.
    const qreal lines = m_area->document()->size().height();
    const int frame = 2 * (m_area->frameWidth() + int(m_area->document()->documentMargin()) + areaPadding);
    const int fitting = int(lines * m_area->fontMetrics().lineSpacing()) + frame;
    m_area->setFixedHeight(std::clamp(fitting, areaMinimumHeight, areaMaximumHeight));
}
