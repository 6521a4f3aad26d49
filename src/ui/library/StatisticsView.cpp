#include "ui/library/StatisticsView.h"

#include "base/CountedNoun.h"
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

} // namespace

StatisticsView::StatisticsView(SnippetStore &store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("statistics"));
    setWindowTitle(QStringLiteral("Statistics"));
    setMinimumSize(defaultMinimumWidth, 500);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The title bar names the window and closes it (so does Escape): the
    // content repeats neither.
    auto *scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll, 1);
    auto *content = new QWidget;
    auto *sections = new QVBoxLayout(content);
    sections->setSpacing(24);
    sections->addWidget(makeCards());
    sections->addWidget(makeUsageSection());
    sections->addWidget(makeListSection(QStringLiteral("section-most-used"), QStringLiteral("Most Used Snippets"),
        QStringLiteral("Top 10"), m_mostUsed));
    sections->addWidget(makeListSection(
        QStringLiteral("section-recent"), QStringLiteral("Recently Used"), QStringLiteral("Last 5"), m_recent));
    sections->addWidget(makeDuplicatesSection());
    sections->addStretch();
    scroll->setWidget(content);

    connect(&m_store, &SnippetStore::snippetsChanged, this, &StatisticsView::scheduleRender);
    NotificationBus::shared().subscribe(Notifications::snippetsDidChange, this, [this](const QVariant &) {
        if (isVisible())
            refreshDuplicates();
    });
    render();
}

void StatisticsView::showEvent(QShowEvent *event)
{
    fitWidthToContent();
    QDialog::showEvent(event);
    refreshDuplicates();
}

void StatisticsView::refreshDuplicates()
{
    m_cachedDuplicates = m_store.duplicateAbbreviations();
    m_cachedDuplicateKeys = DuplicateGroupsModel::sortedKeys(m_cachedDuplicates.keys());
    m_duplicates->setGroups(m_cachedDuplicates, m_cachedDuplicateKeys);
    m_conflicts->setText(countedNoun(m_cachedDuplicates.size(), u"conflict", u"conflicts"));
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
    m_expansions->setValue(QString::number(figures.totalExpansions));
    m_keystrokes->setValue(StatisticsFormatting::formatNumber(figures.keystrokesSaved));
    m_timeSaved->setValue(StatisticsFormatting::formatTimeSaved(figures.keystrokesSaved));
    m_ring->setUsage(figures.usedSnippets, figures.totalSnippets);
    m_active->setCount(figures.usedSnippets);
    m_neverUsed->setCount(figures.unusedSnippets);
    m_total->setCount(figures.totalSnippets);
    m_average->setText(QStringLiteral("Avg. %1 expansions per active snippet")
                           .arg(StatisticsFormatting::averageUses(figures.totalExpansions, figures.usedSnippets)));
    showMostUsed();
    showRecent();
    fitWidthToContent();
}

void StatisticsView::fitWidthToContent()
{
    // As wide as its figures and labels need in the desktop's font, beside
    // the scroll bar: nothing in it is cut. The layout takes in the values
    // just set only once activated, and the style's margins once polished.
    QWidget *content = m_scroll->widget();
    content->ensurePolished();
    content->layout()->activate();
    const int needed = content->minimumSizeHint().width() + m_scroll->verticalScrollBar()->sizeHint().width();
    setMinimumWidth(std::max(defaultMinimumWidth, needed));
}

QWidget *StatisticsView::makeCards()
{
    auto *box = new StatisticsSection(QStringLiteral("section-cards"), StatisticsSection::Fill::Quaternary);
    auto *row = new QHBoxLayout;
    m_expansions = new StatCard(
        QStringLiteral("Total Expansions"), QStringLiteral("media-playback-start"), Theme::Color::appStatExpansions());
    m_keystrokes = new StatCard(
        QStringLiteral("Keystrokes Saved"), QStringLiteral("input-keyboard"), Theme::Color::appStatKeystrokes());
    m_timeSaved = new StatCard(
        QStringLiteral("Time Saved"), QStringLiteral("appointment-soon"), Theme::Color::appAccent(), 0.7);
    for (StatCard *card : {m_expansions, m_keystrokes, m_timeSaved})
        row->addWidget(card, 1);
    static_cast<QVBoxLayout *>(box->layout())->addLayout(row);
    return box;
}

QWidget *StatisticsView::makeUsageSection()
{
    auto *box = new StatisticsSection(QStringLiteral("section-usage"), StatisticsSection::Fill::Quaternary);
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    layout->addWidget(heading(QStringLiteral("Snippet Usage")));
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    m_ring = new UsageRing;
    row->addWidget(m_ring);
    auto *rows = new QVBoxLayout;
    rows->setSpacing(8);
    m_active = new UsageRow(QStringLiteral("Active snippets"), Theme::Color::appSuccess().resolved(palette()));
    m_neverUsed = new UsageRow(QStringLiteral("Never used"), palette().color(QPalette::PlaceholderText));
    m_total = new UsageRow(QStringLiteral("Total snippets"), palette().color(QPalette::Highlight));
    for (UsageRow *usage : {m_active, m_neverUsed, m_total})
        rows->addWidget(usage);
    rows->addWidget(DialogParts::divider());
    m_average = text(QString(), Theme::Font::appCaption(), QPalette::PlaceholderText);
    m_average->setObjectName(QStringLiteral("average"));
    rows->addWidget(m_average);
    row->addLayout(rows, 1);
    layout->addLayout(row);
    return box;
}

// A section of a heading, a note at its trailing edge, and `body` below, a
// placeholder until the first rendering.
QWidget *StatisticsView::makeListSection(const QString &name, const QString &title, const QString &note, QWidget *&body)
{
    auto *box = new StatisticsSection(name, StatisticsSection::Fill::Quaternary);
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    layout->addWidget(headingRow(heading(title), text(note, Theme::Font::appCaption(), QPalette::PlaceholderText)));
    body = new QWidget;
    layout->addWidget(body);
    return box;
}

void StatisticsView::showMostUsed()
{
    const QList<Snippet> mostUsed = m_store.mostUsedSnippets().mid(0, mostUsedShown);
    QStringList shown;
    for (int index = 0; index < mostUsed.size(); ++index)
        shown.append(StatisticsRows::snippetStatRowName(index + 1, mostUsed[index]));
    if (shown == m_mostUsedShown)
        return;
    m_mostUsedShown = shown;
    QList<QWidget *> rows;
    for (int index = 0; index < mostUsed.size(); ++index)
        rows.append(StatisticsRows::snippetStatRow(index + 1, mostUsed[index], mostUsed.first().useCount));
    replaceList(m_mostUsed,
        rows.isEmpty()
            ? StatisticsRows::emptyState(QStringLiteral("view-statistics"), QStringLiteral("No snippets used yet"))
            : StatisticsRows::rowList(rows));
}

void StatisticsView::showRecent()
{
    const QList<Snippet> recent = m_store.recentlyUsedSnippets().mid(0, recentShown);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList lastUsed;
    QStringList shown;
    for (const Snippet &snippet : recent) {
        lastUsed.append(StatisticsRows::lastUsedText(snippet, now));
        shown.append(StatisticsRows::recentSnippetRowName(snippet, lastUsed.last()));
    }
    if (shown == m_recentShown)
        return;
    m_recentShown = shown;
    QList<QWidget *> rows;
    for (int index = 0; index < recent.size(); ++index)
        rows.append(StatisticsRows::recentSnippetRow(recent[index], lastUsed[index]));
    replaceList(m_recent,
        rows.isEmpty()
            ? StatisticsRows::emptyState(QStringLiteral("appointment-soon"), QStringLiteral("No recent activity"))
            : StatisticsRows::rowList(rows));
}

void StatisticsView::replaceList(QWidget *&shown, QWidget *made)
{
    delete shown->parentWidget()->layout()->replaceWidget(shown, made);
    delete shown;
    shown = made;
}

QWidget *StatisticsView::makeDuplicatesSection()
{
    const QColor warning = Theme::Color::appWarning().resolved(palette());
    auto *box = new StatisticsSection(QStringLiteral("section-duplicates"), StatisticsSection::Fill::Warning);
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
