#include "ui/library/StatisticsView.h"

#include "base/NotificationBus.h"
#include "model/Snippet.h"
#include "storage/SnippetStore.h"
#include "ui/library/DialogParts.h"
#include "ui/library/DuplicateGroupRow.h"
#include "ui/library/DuplicateGroupsModel.h"
#include "ui/library/FullHeightListView.h"
#include "ui/library/StatisticsFormatting.h"
#include "ui/library/StatisticsWidgets.h"
#include "ui/library/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int mostUsedShown = 10;
constexpr int recentShown = 5;

QLabel *text(const QString &value, const QFont &font, QPalette::ColorRole role = QPalette::WindowText)
{
    auto *made = new QLabel(value);
    made->setTextFormat(Qt::PlainText);
    made->setFont(font);
    made->setForegroundRole(role);
    return made;
}

QLabel *heading(const QString &value)
{
    QLabel *made = text(value, Theme::Font::appHeadline());
    made->setAccessibleDescription(QStringLiteral("heading"));
    return made;
}

// A heading, space, and a note at the trailing edge.
QWidget *headingRow(QLabel *title, QLabel *note)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addStretch();
    layout->addWidget(note);
    return row;
}

// A rounded box with the sections' insets, tinted by `fill`.
QFrame *section(const QString &name, const QColor &fill)
{
    auto *box = new QFrame;
    box->setObjectName(name);
    box->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }").arg(name, fill.name(QColor::HexArgb)));
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(12);
    return box;
}

QColor quaternaryFill(const QPalette &palette)
{
    QColor fill = palette.color(QPalette::PlaceholderText);
    fill.setAlphaF(0.3 * 0.18);
    return fill;
}

} // namespace

StatisticsView::StatisticsView(SnippetStore &store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("statistics"));
    setWindowTitle(QStringLiteral("Statistics"));
    setMinimumSize(400, 500);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QWidget;
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->addWidget(heading(QStringLiteral("Statistics")));
    headerLayout->addStretch();
    QToolButton *close = DialogParts::closeButton(*this);
    headerLayout->addWidget(close);
    layout->addWidget(header);
    layout->addWidget(DialogParts::divider());
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_scroll, 1);
    auto *content = new QWidget;
    m_sections = new QVBoxLayout(content);
    m_sections->setSpacing(24);
    // The figure sections go before it.
    m_sections->addWidget(makeDuplicatesSection());
    m_sections->addStretch();
    m_scroll->setWidget(content);

    connect(&m_store, &SnippetStore::snippetsChanged, this, &StatisticsView::scheduleRender);
    NotificationBus::shared().subscribe(Notifications::snippetsDidChange, this, [this](const QVariant &) {
        if (isVisible())
            refreshDuplicates();
    });
    render();
}

void StatisticsView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refreshDuplicates();
}

void StatisticsView::refreshDuplicates()
{
    m_cachedDuplicates = m_store.duplicateAbbreviations();
    m_cachedDuplicateKeys = DuplicateGroupsModel::sortedKeys(m_cachedDuplicates.keys());
    m_duplicates->setGroups(m_cachedDuplicates, m_cachedDuplicateKeys);
    m_conflicts->setText(QStringLiteral("%1 conflicts").arg(m_cachedDuplicates.size()));
    m_duplicatesSection->setVisible(!m_cachedDuplicates.isEmpty());
}

void StatisticsView::scheduleRender()
{
    // A recorded use both changes the store and announces it: one drawing
    // serves both.
    if (m_renderPending)
        return;
    m_renderPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_renderPending = false;
            render();
        },
        Qt::QueuedConnection);
}

void StatisticsView::render()
{
    const SnippetUsageStatistics figures = m_store.usageStatistics();
    const std::array<QWidget *, 4> sections {cards(figures), usageSection(figures), mostUsedSection(), recentSection()};
    for (int index = 0; index < int(sections.size()); ++index)
        placeSection(m_figureSections[index], sections[index], index);
}

// Puts `section` where `placed` stands, or at `index` when nothing does.
void StatisticsView::placeSection(QWidget *&placed, QWidget *section, int index)
{
    if (placed) {
        delete m_sections->replaceWidget(placed, section);
        delete placed;
    } else if (section) {
        m_sections->insertWidget(index, section);
    }
    placed = section;
}

QWidget *StatisticsView::cards(const SnippetUsageStatistics &figures) const
{
    QFrame *box = section(QStringLiteral("section-cards"), quaternaryFill(palette()));
    auto *row = new QHBoxLayout;
    row->addWidget(new StatCard(QStringLiteral("Total Expansions"), QString::number(figures.totalExpansions),
                       QStringLiteral("media-playback-start"), Theme::Color::appStatExpansions()),
        1);
    row->addWidget(
        new StatCard(QStringLiteral("Keystrokes Saved"), StatisticsFormatting::formatNumber(figures.keystrokesSaved),
            QStringLiteral("input-keyboard"), Theme::Color::appStatKeystrokes()),
        1);
    row->addWidget(
        new StatCard(QStringLiteral("Time Saved"), StatisticsFormatting::formatTimeSaved(figures.keystrokesSaved),
            QStringLiteral("appointment-soon"), Theme::Color::appAccent(), 0.7),
        1);
    static_cast<QVBoxLayout *>(box->layout())->addLayout(row);
    return box;
}

QWidget *StatisticsView::usageSection(const SnippetUsageStatistics &figures) const
{
    QFrame *box = section(QStringLiteral("section-usage"), quaternaryFill(palette()));
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    layout->addWidget(heading(QStringLiteral("Snippet Usage")));
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(new UsageRing(figures.usedSnippets, figures.totalSnippets));
    auto *rows = new QVBoxLayout;
    rows->setSpacing(8);
    rows->addWidget(StatisticsRows::usageRow(
        QStringLiteral("Active snippets"), figures.usedSnippets, Theme::Color::appSuccess().resolved(palette())));
    rows->addWidget(StatisticsRows::usageRow(
        QStringLiteral("Never used"), figures.unusedSnippets, palette().color(QPalette::PlaceholderText)));
    rows->addWidget(StatisticsRows::usageRow(
        QStringLiteral("Total snippets"), figures.totalSnippets, palette().color(QPalette::Highlight)));
    rows->addWidget(DialogParts::divider());
    QLabel *average = text(QStringLiteral("Avg. %1 expansions per active snippet")
                               .arg(StatisticsFormatting::averageUses(figures.totalExpansions, figures.usedSnippets)),
        Theme::Font::appCaption(), QPalette::PlaceholderText);
    average->setObjectName(QStringLiteral("average"));
    rows->addWidget(average);
    row->addLayout(rows, 1);
    layout->addLayout(row);
    return box;
}

namespace {

// A section of a heading, a note at its trailing edge, and `body` below.
QWidget *listSection(
    const QString &name, const QString &title, const QString &note, QWidget *body, const QPalette &palette)
{
    QFrame *box = section(name, quaternaryFill(palette));
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    layout->addWidget(headingRow(heading(title), text(note, Theme::Font::appCaption(), QPalette::PlaceholderText)));
    layout->addWidget(body);
    return box;
}

} // namespace

QWidget *StatisticsView::mostUsedSection() const
{
    const QList<Snippet> mostUsed = m_store.mostUsedSnippets();
    QList<QWidget *> rows;
    for (int index = 0; index < std::min<qsizetype>(mostUsed.size(), mostUsedShown); ++index)
        rows.append(StatisticsRows::snippetStatRow(index + 1, mostUsed[index], mostUsed.first().useCount));
    return listSection(QStringLiteral("section-most-used"), QStringLiteral("Most Used Snippets"),
        QStringLiteral("Top 10"),
        rows.isEmpty()
            ? StatisticsRows::emptyState(QStringLiteral("view-statistics"), QStringLiteral("No snippets used yet"))
            : StatisticsRows::rowList(rows),
        palette());
}

QWidget *StatisticsView::recentSection() const
{
    const QList<Snippet> recent = m_store.recentlyUsedSnippets();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QWidget *> rows;
    for (int index = 0; index < std::min<qsizetype>(recent.size(), recentShown); ++index)
        rows.append(StatisticsRows::recentSnippetRow(recent[index], now));
    return listSection(QStringLiteral("section-recent"), QStringLiteral("Recently Used"), QStringLiteral("Last 5"),
        rows.isEmpty()
            ? StatisticsRows::emptyState(QStringLiteral("appointment-soon"), QStringLiteral("No recent activity"))
            : StatisticsRows::rowList(rows),
        palette());
}

QWidget *StatisticsView::makeDuplicatesSection()
{
    QColor warning = Theme::Color::appWarning().resolved(palette());
    QColor tint = warning;
    tint.setAlphaF(0.1);
    QFrame *box = section(QStringLiteral("section-duplicates"), tint);
    box->hide();
    m_duplicatesSection = box;
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    auto *title = new QWidget;
    auto *titleLayout = new QHBoxLayout(title);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    auto *symbol = new QLabel;
    symbol->setPixmap(Theme::symbol(QStringLiteral("dialog-warning"), QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    titleLayout->addWidget(symbol);
    titleLayout->addWidget(text(QStringLiteral("Duplicate Abbreviations"), Theme::Font::appHeadline()));
    titleLayout->addStretch();
    m_conflicts = text(QString(), Theme::Font::appCaption());
    m_conflicts->setObjectName(QStringLiteral("conflicts"));
    QPalette countPalette = m_conflicts->palette();
    countPalette.setColor(QPalette::WindowText, warning);
    m_conflicts->setPalette(countPalette);
    titleLayout->addWidget(m_conflicts);
    layout->addWidget(title);

    m_duplicates = new DuplicateGroupsModel(this);
    auto *groups = new FullHeightListView;
    groups->setObjectName(QStringLiteral("duplicate-groups"));
    groups->setAccessibleName(QStringLiteral("Duplicate Abbreviations"));
    groups->setFrameShape(QFrame::NoFrame);
    groups->setSelectionMode(QAbstractItemView::NoSelection);
    groups->setFocusPolicy(Qt::NoFocus);
    // The section's tint shows through.
    groups->setAutoFillBackground(false);
    groups->viewport()->setAutoFillBackground(false);
    groups->setItemDelegate(new DuplicateGroupRow(groups));
    groups->setModel(m_duplicates);
    layout->addWidget(groups);
    return box;
}
