#include "ui/library/StatisticsWidgets.h"

#include "base/RelativeTime.h"
#include "model/Snippet.h"
#include "ui/library/DialogParts.h"
#include "ui/library/StatisticsFormatting.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int barTrackWidth = 60;

QLabel *label(const QString &text, const QFont &font, QPalette::ColorRole role = QPalette::WindowText)
{
    auto *made = new QLabel(text);
    made->setFont(font);
    made->setForegroundRole(role);
    return made;
}

QFont scaled(qreal factor, QFont::Weight weight = QFont::Normal)
{
    return DialogParts::scaled(QApplication::font(), factor, weight);
}

QLabel *symbolLabel(const QString &icon, int size)
{
    auto *made = new QLabel;
    made->setPixmap(Theme::symbol(icon, QStyle::SP_FileDialogInfoView).pixmap(size, size));
    made->setAccessibleName(QString());
    return made;
}

// Display title over abbreviation, as both snippet rows begin.
QWidget *titleColumn(const Snippet &snippet)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    QLabel *title = label(snippet.displayTitle(), scaled(0.92));
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    QLabel *abbreviation = label(snippet.abbreviation, Theme::Font::appCaption(), QPalette::PlaceholderText);
    abbreviation->setTextFormat(Qt::PlainText);
    layout->addWidget(abbreviation);
    return column;
}

QWidget *snippetRowFrame(const QString &accessibleName)
{
    auto *row = new QWidget;
    row->setAccessibleName(accessibleName);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    return row;
}

// The filled part of a most-used bar, painted rather than styled: a style
// sheet of its own would be parsed for every bar of every rendering.
class UsageBar final : public QFrame
{
public:
    explicit UsageBar(QWidget *parent)
        : QFrame(parent)
    {
        setObjectName(QStringLiteral("usage-bar"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(0.3);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

} // namespace

StatisticsSection::StatisticsSection(const QString &name, Fill fill, QWidget *parent)
    : QFrame(parent)
    , m_fill(fill)
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
}

// Painted rather than styled: a style sheet here would restyle every widget
// the section holds each time its lists are made again.
void StatisticsSection::paintEvent(QPaintEvent *)
{
    QColor fill;
    if (m_fill == Fill::Warning) {
        fill = Theme::Color::appWarning().resolved(palette());
        fill.setAlphaF(0.1);
    } else {
        fill = palette().color(QPalette::PlaceholderText);
        fill.setAlphaF(0.3 * 0.18);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(box, fill);
}

StatCard::StatCard(
    const QString &title, const QString &icon, const Theme::DynamicColor &color, qreal colorOpacity, QWidget *parent)
    : QFrame(parent)
    , m_title(title)
    , m_value(label(QString(), Theme::Font::appTitleRoundedBold()))
    , m_color(color)
    , m_colorOpacity(colorOpacity)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->setContentsMargins(12, 16, 12, 12);
    QLabel *symbol = symbolLabel(icon, 24);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    m_value->setObjectName(QStringLiteral("stat-value"));
    layout->addWidget(m_value, 0, Qt::AlignHCenter);
    layout->addWidget(label(title, Theme::Font::appCaption(), QPalette::PlaceholderText), 0, Qt::AlignHCenter);
}

void StatCard::setValue(const QString &value)
{
    m_value->setText(value);
    setAccessibleName(m_title + QStringLiteral(": ") + value);
}

QColor StatCard::barColor() const
{
    QColor color = m_color.resolved(palette());
    color.setAlphaF(m_colorOpacity);
    return color;
}

void StatCard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bar;
    const QRectF top(0, 0, width(), 3);
    bar.addRoundedRect(top.adjusted(0, 0, 0, 10), 10, 10);
    QPainterPath clip;
    clip.addRect(top);
    QLinearGradient gradient(top.topLeft(), top.topRight());
    QColor end = barColor();
    end.setAlphaF(end.alphaF() * 0.6);
    gradient.setColorAt(0, barColor());
    gradient.setColorAt(1, end);
    painter.fillPath(bar.intersected(clip), gradient);
}

UsageRing::UsageRing(QWidget *parent)
    : QWidget(parent)
    , m_percentLabel(label(QString(), Theme::Font::appTitle3RoundedBold()))
{
    setObjectName(QStringLiteral("usage-ring"));
    setFixedSize(80, 80);
    setAccessibleName(QStringLiteral("Snippet usage"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    layout->addStretch();
    layout->addWidget(m_percentLabel, 0, Qt::AlignHCenter);
    layout->addWidget(
        label(QStringLiteral("active"), Theme::Font::appCaption2(), QPalette::PlaceholderText), 0, Qt::AlignHCenter);
    layout->addStretch();
    setUsage(0, 0);
}

void UsageRing::setUsage(qint64 used, qint64 total)
{
    m_used = used;
    m_total = total;
    m_percent = StatisticsFormatting::usagePercent(used, total);
    m_percentLabel->setText(QStringLiteral("%1%").arg(m_percent));
    setAccessibleDescription(QStringLiteral("%1 percent active").arg(m_percent));
    update();
}

void UsageRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(4, 4, -4, -4);
    QColor track = palette().color(QPalette::PlaceholderText);
    track.setAlphaF(0.25);
    painter.setPen(QPen(track, 8));
    painter.drawEllipse(ring);
    const double fraction = m_total < 1 ? 0.0 : double(m_used) / double(m_total);
    if (fraction <= 0)
        return;
    painter.setPen(QPen(Theme::Color::appSuccess().resolved(palette()), 8, Qt::SolidLine, Qt::RoundCap));
    // From twelve o'clock, clockwise: Qt counts sixteenths of a degree,
    // anticlockwise from three o'clock.
    painter.drawArc(ring, 90 * 16, -int(std::lround(fraction * 360 * 16)));
}

UsageRow::UsageRow(const QString &text, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_label(text)
    , m_count(label(QString(), scaled(0.92, QFont::Medium)))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *dot = new QLabel;
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(0, 0, 8, 8);
    painter.end();
    dot->setPixmap(pixmap);
    layout->addWidget(dot);
    layout->addWidget(label(text, scaled(0.92)));
    layout->addStretch();
    layout->addWidget(m_count);
}

void UsageRow::setCount(qint64 count)
{
    m_count->setText(QString::number(count));
    setAccessibleName(QStringLiteral("%1: %2").arg(m_label).arg(count));
}

namespace StatisticsRows {

qreal barWidth(qint64 useCount, qint64 maxUseCount)
{
    if (maxUseCount < 1)
        return 0;
    return double(useCount) / double(maxUseCount) * barTrackWidth;
}

QString snippetStatRowName(int rank, const Snippet &snippet)
{
    return QStringLiteral("#%1 %2 %3, %4")
        .arg(rank)
        .arg(snippet.displayTitle(), snippet.abbreviation)
        .arg(snippet.useCount);
}

QWidget *snippetStatRow(int rank, const Snippet &snippet, qint64 maxUseCount)
{
    QWidget *row = snippetRowFrame(snippetStatRowName(rank, snippet));
    auto *layout = static_cast<QHBoxLayout *>(row->layout());
    QLabel *rankLabel = label(QStringLiteral("#%1").arg(rank), Theme::Font::appCaption(), QPalette::PlaceholderText);
    rankLabel->setFixedWidth(24);
    rankLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(rankLabel);
    layout->addWidget(titleColumn(snippet));
    layout->addStretch();

    auto *track = new QWidget;
    track->setFixedSize(barTrackWidth, 4);
    auto *bar = new UsageBar(track);
    bar->setGeometry(0, 0, int(std::lround(barWidth(snippet.useCount, maxUseCount))), 4);
    layout->addWidget(track, 0, Qt::AlignVCenter);

    QLabel *count = label(QString::number(snippet.useCount), scaled(0.92, QFont::Medium), QPalette::Link);
    count->setFixedWidth(40);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(count);
    return row;
}

QString lastUsedText(const Snippet &snippet, const QDateTime &now)
{
    return snippet.lastUsedAt ? RelativeTime::describe(*snippet.lastUsedAt, now) : QStringLiteral("Never");
}

QString recentSnippetRowName(const Snippet &snippet, const QString &lastUsed)
{
    return QStringLiteral("%1 %2, %3").arg(snippet.displayTitle(), snippet.abbreviation, lastUsed);
}

QWidget *recentSnippetRow(const Snippet &snippet, const QString &lastUsed)
{
    QWidget *row = snippetRowFrame(recentSnippetRowName(snippet, lastUsed));
    auto *layout = static_cast<QHBoxLayout *>(row->layout());
    layout->addWidget(titleColumn(snippet));
    layout->addStretch();
    QLabel *whenLabel = label(lastUsed, Theme::Font::appCaption(), QPalette::PlaceholderText);
    whenLabel->setObjectName(QStringLiteral("last-used"));
    layout->addWidget(whenLabel);
    return row;
}

QWidget *rowList(const QList<QWidget *> &rows)
{
    auto *list = new QFrame;
    list->setObjectName(QStringLiteral("row-list"));
    list->setAutoFillBackground(true);
    list->setBackgroundRole(QPalette::Base);
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (qsizetype index = 0; index < rows.size(); ++index) {
        if (index > 0) {
            QFrame *divider = DialogParts::divider();
            divider->setObjectName(QStringLiteral("divider"));
            layout->addWidget(divider);
        }
        layout->addWidget(rows[index]);
    }
    return list;
}

QWidget *emptyState(const QString &icon, const QString &message)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(8);
    layout->addWidget(symbolLabel(icon, 28), 0, Qt::AlignHCenter);
    layout->addWidget(label(message, scaled(0.92), QPalette::PlaceholderText), 0, Qt::AlignHCenter);
    return box;
}

} // namespace StatisticsRows
