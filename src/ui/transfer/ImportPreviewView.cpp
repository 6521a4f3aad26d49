#include "ui/transfer/ImportPreviewView.h"

#include "base/CountedNoun.h"
#include "ui/library/Theme.h"
#include "ui/transfer/ImportPreviewModel.h"
#include "ui/transfer/ImportSnippetRow.h"
#include "ui/transfer/TransferStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

ImportPreviewView::ImportPreviewView(QWidget *parent)
    : QWidget(parent)
    , m_counts(new QLabel(this))
    , m_warnings(new QWidget(this))
    , m_warningsText(new QLabel(m_warnings))
    , m_list(new QTreeView(this))
{
    setObjectName(QStringLiteral("import-preview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *summary = new QWidget(this);
    auto *summaryLayout = new QHBoxLayout(summary);
    auto *titles = new QVBoxLayout;
    auto *ready = new QLabel(QStringLiteral("Ready to Import"), summary);
    ready->setFont(Theme::Font::appHeadline());
    m_counts->setObjectName(QStringLiteral("import-preview-counts"));
    Theme::useSecondaryText(m_counts);
    titles->addWidget(ready);
    titles->addWidget(m_counts);
    summaryLayout->addLayout(titles);
    summaryLayout->addStretch();

    m_warnings->setObjectName(QStringLiteral("import-preview-warnings"));
    auto *warningsLayout = new QHBoxLayout(m_warnings);
    warningsLayout->setContentsMargins(0, 0, 0, 0);
    warningsLayout->setSpacing(4);
    const QColor warning = Theme::Color::appWarning().resolved(palette());
    auto *symbol = new QLabel(m_warnings);
    const int size = QFontMetrics(Theme::Font::appCaption()).height();
    symbol->setPixmap(
        TransferStyle::tintedSymbol(QStringLiteral("exclamationmark.triangle"), size, warning, devicePixelRatioF()));
    m_warningsText->setFont(Theme::Font::appCaption());
    TransferStyle::setTextColor(m_warningsText, warning);
    warningsLayout->addWidget(symbol);
    warningsLayout->addWidget(m_warningsText);
    summaryLayout->addWidget(m_warnings);
    layout->addWidget(summary);

    layout->addWidget(TransferStyle::divider(Qt::Horizontal, this));

    m_list->setObjectName(QStringLiteral("import-preview-list"));
    m_list->setAccessibleName(QStringLiteral("Snippets to import"));
    m_list->header()->hide();
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setExpandsOnDoubleClick(false);
    m_list->setIndentation(0);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setItemDelegate(new ImportSnippetRow(m_list));
    m_list->viewport()->installEventFilter(this);
    layout->addWidget(m_list, 1);
    connect(&m_building, &QFutureWatcherBase::finished, this, &ImportPreviewView::showSections);
}

// Wrapped warnings and errors take another height at another width.
bool ImportPreviewView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
        const auto *resize = static_cast<QResizeEvent *>(event);
        if (resize->oldSize().width() != resize->size().width())
            m_list->doItemsLayout();
    }
    return QWidget::eventFilter(watched, event);
}

void ImportPreviewView::showResult(const ImportResult &result)
{
    // The rows of an earlier result are not shown under this one's counts.
    m_list->setModel(nullptr);
    delete std::exchange(m_model, nullptr);
    // The result's lists are shared with the copy, not copied.
    m_building.setFuture(QtConcurrent::run([result] { return ImportPreviewModel::sectionsFor(result); }));
    m_counts->setText(countedNoun(result.totalSnippetCount(), u"snippet", u"snippets") + QStringLiteral(" in ")
        + countedNoun(result.groups.size(), u"group", u"groups"));
    m_warnings->setVisible(!result.warnings.isEmpty());
    m_warningsText->setText(QStringLiteral("%1 warnings").arg(result.warnings.size()));
}

void ImportPreviewView::showSections()
{
    // A build that failed (out of memory) leaves the list empty, as does a
    // second word of the same end.
    const QFuture<ImportPreviewModel::Sections> built = m_building.future();
    if (!built.isValid() || built.resultCount() == 0)
        return;
    m_model = new ImportPreviewModel(m_building.future().takeResult(), m_list);
    m_list->setModel(m_model);
    m_list->expandToDepth(0);
}
