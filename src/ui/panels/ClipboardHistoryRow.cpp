#include "ui/panels/ClipboardHistoryRow.h"

#include "ui/library/Theme.h"
#include "ui/panels/ClipboardHistoryRowText.h"
#include "ui/panels/PanelStyle.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int cornerRadius = 6;
constexpr qreal selectedOpacity = 0.08;
constexpr qreal hoveredOpacity = 0.04;

void styleDetail(QLabel *label)
{
    label->setFont(Theme::Font::appCaption());
    Theme::useSecondaryText(label);
}

QLabel *detailLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    styleDetail(label);
    return label;
}

// A label that asks for its text each time it is drawn.
class DrawnLabel final : public QLabel
{
public:
    DrawnLabel(std::function<void()> beforePaint, QWidget *parent)
        : QLabel(parent)
        , m_beforePaint(std::move(beforePaint))
    { }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        m_beforePaint();
        QLabel::paintEvent(event);
    }

private:
    std::function<void()> m_beforePaint;
};

} // namespace

ClipboardHistoryRow::ClipboardHistoryRow(
    const ClipboardHistoryItem &item, bool isSelected, std::function<QDateTime()> now, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_isSelected(isSelected)
    , m_now(std::move(now))
{
    setObjectName(QStringLiteral("clipboard-row"));
    setAttribute(Qt::WA_Hover);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);

    auto *icon = new QLabel(this);
    const bool multiline = ClipboardHistoryRowText::isMultiline(item);
    const int iconSize = QFontMetrics(Theme::Font::appCaption()).height();
    icon->setPixmap(PanelStyle::symbol(
        multiline ? QStringLiteral("format-justify-left") : QStringLiteral("format-justify-fill"), QStyle::SP_FileIcon)
                        .pixmap(iconSize, iconSize));
    icon->setFixedWidth(16);
    layout->addWidget(icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *preview = new QLabel(ClipboardHistoryRowText::previewText(item.content), this);
    preview->setObjectName(QStringLiteral("row-preview"));
    preview->setFont(Theme::Font::appSubheadlineMedium());
    preview->setTextFormat(Qt::PlainText);
    preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Accents over capitals reach above the font's ascent in many faces: the
    // line, whose text stays centred, gets room for them.
    const QFontMetrics metrics(preview->font());
    const int overAscent
        = -metrics.tightBoundingRect(QStringLiteral("\u00c5\u00c4\u00c9\u00d6\u00dc")).top() - metrics.ascent();
    preview->setMinimumHeight(metrics.height() + 2 * std::max(0, overAscent));
    texts->addWidget(preview);
    auto *details = new QHBoxLayout;
    details->setSpacing(4);
    const QString dot = QStringLiteral("\u00b7");
    m_age = new DrawnLabel([this] { refreshAge(); }, this);
    m_age->setObjectName(QStringLiteral("row-age"));
    styleDetail(m_age);
    details->addWidget(m_age);
    if (item.sourceAppName) {
        details->addWidget(detailLabel(dot, this));
        auto *source = detailLabel(*item.sourceAppName, this);
        source->setTextFormat(Qt::PlainText);
        details->addWidget(source);
    }
    details->addWidget(detailLabel(dot, this));
    details->addWidget(detailLabel(ClipboardHistoryRowText::length(item), this));
    details->addStretch();
    texts->addLayout(details);
    layout->addLayout(texts, 1);

    m_buttons = new QWidget(this);
    auto *buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    QToolButton *paste = makeButton(QStringLiteral("row-paste"), QStringLiteral("edit-paste"),
        QStyle::SP_DialogApplyButton, QStringLiteral("Paste"));
    connect(paste, &QToolButton::clicked, this, &ClipboardHistoryRow::pasteRequested);
    buttons->addWidget(paste);
    QToolButton *remove = makeButton(
        QStringLiteral("row-delete"), QStringLiteral("edit-delete"), QStyle::SP_TrashIcon, QStringLiteral("Delete"));
    connect(remove, &QToolButton::clicked, this, &ClipboardHistoryRow::deleteRequested);
    buttons->addWidget(remove);
    layout->addWidget(m_buttons);

    setAccessibleDescription(QStringLiteral("Double-click to paste"));
    refreshAge();
    updateButtons();
}

void ClipboardHistoryRow::refreshAge()
{
    const QDateTime now = m_now();
    const QString age = ClipboardHistoryRowText::age(m_item, now);
    if (age == m_age->text())
        return;
    m_age->setText(age);
    setAccessibleName(ClipboardHistoryRowText::accessibleLabel(m_item, now));
}

QToolButton *ClipboardHistoryRow::makeButton(
    const QString &name, const QString &iconName, QStyle::StandardPixmap fallback, const QString &text)
{
    auto *button = new QToolButton(m_buttons);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(PanelStyle::symbol(iconName, fallback));
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void ClipboardHistoryRow::setSelected(bool selected)
{
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    updateButtons();
    update();
}

void ClipboardHistoryRow::updateButtons()
{
    m_buttons->setVisible(m_isSelected || m_isHovered);
}

void ClipboardHistoryRow::paintEvent(QPaintEvent *)
{
    QColor fill;
    if (m_isSelected) {
        fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(float(selectedOpacity));
    } else if (m_isHovered) {
        fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(float(hoveredOpacity));
    } else {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(outline, fill);
}

void ClipboardHistoryRow::enterEvent(QEnterEvent *)
{
    m_isHovered = true;
    updateButtons();
    update();
}

void ClipboardHistoryRow::leaveEvent(QEvent *)
{
    m_isHovered = false;
    updateButtons();
    update();
}

void ClipboardHistoryRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}
