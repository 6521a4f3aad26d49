#include "ui/transfer/DuplicateResolutionView.h"

#include "transfer/ImportViewModel.h"
#include "ui/library/Theme.h"
#include "ui/transfer/RoundedBox.h"
#include "ui/transfer/TransferStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int contentHeightLimit = 150;

QPushButton *choice(const QString &text, const QString &objectName, QWidget *parent)
{
    QPushButton *button = TransferStyle::button(text, objectName, parent);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// A scroll area as tall as its text, up to the limit.
class ContentScrollArea final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const int height = widget() ? widget()->heightForWidth(viewport()->width()) : 0;
        return {QScrollArea::sizeHint().width(), qMin(contentHeightLimit, qMax(height, 0) + 2 * frameWidth())};
    }

    // Short content keeps a short box: the scroll bar's own minimum would
    // make every box several lines tall.
    QSize minimumSizeHint() const override
    {
        return {QScrollArea::minimumSizeHint().width(), qMin(sizeHint().height(), 2 * fontMetrics().lineSpacing())};
    }
};

} // namespace

DuplicateResolutionView::DuplicateResolutionView(ImportViewModel &viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("import-duplicates"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    m_pages->addWidget(makeConflictPage());
    m_pages->addWidget(makeProgressPage());
}

QWidget *DuplicateResolutionView::makeConflictPage()
{
    auto *page = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(page);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setSpacing(8);
    auto *symbol = new QLabel(header);
    const int symbolSize = QFontMetrics(TransferStyle::title2Medium()).height() * 3 / 2;
    symbol->setPixmap(TransferStyle::tintedSymbol(QStringLiteral("exclamationmark.triangle.fill"), symbolSize,
        Theme::Color::appWarning().resolved(palette()), devicePixelRatioF()));
    auto *title = new QLabel(QStringLiteral("Duplicate Found"), header);
    title->setFont(TransferStyle::title2Medium());
    m_counter = new QLabel(header);
    m_counter->setObjectName(QStringLiteral("duplicate-counter"));
    m_counter->setFont(Theme::Font::appCaption());
    Theme::useSecondaryText(m_counter);
    for (QLabel *label : {symbol, title, m_counter}) {
        label->setAlignment(Qt::AlignCenter);
        headerLayout->addWidget(label);
    }
    layout->addWidget(header);
    layout->addWidget(TransferStyle::divider(Qt::Horizontal, page));

    auto *comparison = new QHBoxLayout;
    comparison->setSpacing(0);
    comparison->addWidget(makeColumn(QStringLiteral("Existing"), QStringLiteral("existing"), false, m_existing), 1);
    comparison->addWidget(TransferStyle::divider(Qt::Vertical, page));
    comparison->addWidget(makeColumn(QStringLiteral("Importing"), QStringLiteral("importing"), true, m_importing), 1);
    layout->addLayout(comparison, 1);
    layout->addWidget(TransferStyle::divider(Qt::Horizontal, page));

    auto *choices = new QWidget(page);
    auto *choicesLayout = new QVBoxLayout(choices);
    choicesLayout->setSpacing(12);
    auto *single = new QHBoxLayout;
    single->setSpacing(12);
    m_skip = choice(QStringLiteral("Skip"), QStringLiteral("duplicate-skip"), choices);
    m_replace = choice(QStringLiteral("Replace"), QStringLiteral("duplicate-replace"), choices);
    single->addWidget(m_skip);
    single->addWidget(m_replace);
    auto *all = new QHBoxLayout;
    all->setSpacing(12);
    m_skipAll = choice(QString(), QStringLiteral("duplicate-skip-all"), choices);
    m_replaceAll = choice(QString(), QStringLiteral("duplicate-replace-all"), choices);
    for (QPushButton *button : {m_skipAll, m_replaceAll}) {
        button->setFont(Theme::Font::appCaption());
        button->setFlat(true);
    }
    Theme::useSecondaryText(m_skipAll);
    TransferStyle::setTextColor(m_replaceAll, TransferStyle::accent(palette()));
    all->addWidget(m_skipAll);
    all->addWidget(m_replaceAll);
    choicesLayout->addLayout(single);
    choicesLayout->addLayout(all);
    layout->addWidget(choices);

    const auto decide = [this](DuplicateResolution resolution) {
        if (m_shownIndex)
            m_viewModel.resolveConflict(*m_shownIndex, resolution);
    };
    connect(m_skip, &QPushButton::clicked, this, [decide] { decide(DuplicateResolution::Skip); });
    connect(m_replace, &QPushButton::clicked, this, [decide] { decide(DuplicateResolution::Replace); });
    connect(m_skipAll, &QPushButton::clicked, this, [this] { m_viewModel.resolveAll(DuplicateResolution::Skip); });
    connect(
        m_replaceAll, &QPushButton::clicked, this, [this] { m_viewModel.resolveAll(DuplicateResolution::Replace); });
    return page;
}

QWidget *DuplicateResolutionView::makeColumn(const QString &title, const QString &side, bool incoming, Column &column)
{
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("duplicate-") + side);
    box->setAutoFillBackground(true);
    box->setBackgroundRole(QPalette::Base);
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(8);
    const QColor accent = TransferStyle::accent(palette());

    auto *heading = new QLabel(title, box);
    heading->setFont(Theme::Font::appCaptionMedium());
    if (incoming)
        TransferStyle::setTextColor(heading, accent);
    else
        Theme::useSecondaryText(heading);
    column.abbreviation = new QLabel(box);
    column.abbreviation->setObjectName(QStringLiteral("duplicate-") + side + QStringLiteral("-abbreviation"));
    column.abbreviation->setFont(TransferStyle::monospacedBody(QFont::Medium));
    column.label = new QLabel(box);
    column.label->setObjectName(QStringLiteral("duplicate-") + side + QStringLiteral("-label"));
    column.label->setFont(TransferStyle::subheadline());
    Theme::useSecondaryText(column.label);
    for (QLabel *label : {heading, column.abbreviation, column.label}) {
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }

    const QColor fill = incoming ? TransferStyle::withAlpha(accent, 0.1)
                                 : TransferStyle::withAlpha(TransferStyle::quaternaryFill(palette()), 0.5);
    auto *frame = new RoundedBox(fill, 6, box);
    frame->setObjectName(QStringLiteral("duplicate-") + side + QStringLiteral("-content-box"));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(8, 8, 8, 8);
    auto *scroll = new ContentScrollArea(frame);
    scroll->setObjectName(QStringLiteral("duplicate-") + side + QStringLiteral("-content-scroll"));
    scroll->setMaximumHeight(contentHeightLimit);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    column.content = new QLabel(scroll);
    column.content->setObjectName(QStringLiteral("duplicate-") + side + QStringLiteral("-content"));
    column.content->setFont(Theme::Font::appCaption());
    column.content->setTextFormat(Qt::PlainText);
    column.content->setWordWrap(true);
    column.content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column.content->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column.content->setAutoFillBackground(false);
    scroll->setWidget(column.content);
    column.scroll = scroll;
    frameLayout->addWidget(scroll);
    layout->addWidget(frame);
    layout->addStretch();
    return box;
}

QWidget *DuplicateResolutionView::makeProgressPage()
{
    auto *page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("duplicate-progress"));
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(16);
    layout->addStretch();
    auto *progress = new QProgressBar(page);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(200);
    auto *text = new QLabel(QStringLiteral("Importing..."), page);
    Theme::useSecondaryText(text);
    layout->addWidget(progress, 0, Qt::AlignHCenter);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

void DuplicateResolutionView::show(const Column &column, const Snippet &snippet)
{
    column.abbreviation->setText(snippet.abbreviation);
    column.label->setText(snippet.label);
    column.content->setText(snippet.content);
    column.scroll->updateGeometry();
}

void DuplicateResolutionView::rebuild(qsizetype openCount)
{
    const std::optional<qsizetype> current = m_viewModel.currentConflictIndex();
    const bool moved = current != m_shownIndex;
    m_shownIndex = current;
    if (!current) {
        m_pages->setCurrentIndex(1);
        return;
    }
    m_pages->setCurrentIndex(0);
    const DuplicateConflict &conflict = m_viewModel.duplicateConflicts()[*current];
    m_counter->setText(
        QStringLiteral("Conflict %1 of %2").arg(*current + 1).arg(m_viewModel.duplicateConflicts().size()));
    show(m_existing, conflict.existingSnippet);
    show(m_importing, conflict.importedSnippet);
    m_skipAll->setText(QStringLiteral("Skip All (%1)").arg(openCount));
    m_replaceAll->setText(QStringLiteral("Replace All (%1)").arg(openCount));
    if (moved)
        m_skip->setFocus(Qt::OtherFocusReason);
}
