#include "ui/editor/AppPickerSheet.h"

#include "platform/Workspace.h"
#include "ui/editor/AppPickerRowDelegate.h"
#include "ui/editor/model/AppPickerListModel.h"
#include "ui/library/DialogParts.h"
#include "ui/library/Theme.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Space and Return on a row toggle it, as a click does.
class RowKeys final : public QObject
{
public:
    RowKeys(QListView *list, std::function<void(const QModelIndex &)> toggle)
        : QObject(list)
        , m_list(list)
        , m_toggle(std::move(toggle))
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
            || !m_list->currentIndex().isValid())
            return false;
        m_toggle(m_list->currentIndex());
        return true;
    }

private:
    QListView *m_list;
    std::function<void(const QModelIndex &)> m_toggle;
};

} // namespace

AppPickerSheet::AppPickerSheet(QList<AppIdentifier> selectedApps, Collaborators collaborators, QWidget *parent)
    : QDialog(parent)
    , m_collaborators(collaborators)
    , m_selectedApps(std::move(selectedApps))
    , m_rows(new AppPickerListModel(this))
    , m_search(new QLineEdit(this))
    , m_list(new QListView(this))
    , m_searchTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("app-picker"));
    setWindowTitle(tr("Select Applications"));
    setFixedSize(400, 500);
    m_scanPool.setMaxThreadCount(1);

    auto *title = new QLabel(tr("Select Applications"), this);
    title->setFont(Theme::Font::appHeadline());
    auto *done = new QPushButton(tr("Done"), this);
    done->setObjectName(QStringLiteral("app-picker-done-button"));
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(done);

    m_search->setObjectName(QStringLiteral("app-picker-search-field"));
    m_search->setPlaceholderText(tr("Search applications..."));
    m_search->setAccessibleName(tr("Search applications"));
    m_search->setClearButtonEnabled(true);
    m_list->setObjectName(QStringLiteral("app-picker-list"));
    m_list->setAccessibleName(tr("Applications"));
    m_list->setAccessibleDescription(tr("Click a row to add or remove it"));
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new AppPickerRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFrameShape(QFrame::NoFrame);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(DialogParts::divider());
    auto *searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(12, 8, 12, 8);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);
    layout->addWidget(m_list, 1);

    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(m_collaborators.searchDelay);
    connect(m_searchTimer, &QTimer::timeout, this, &AppPickerSheet::filter);
    connect(m_search, &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));
    const auto toggleRow = [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_rows->applications().size())
            toggle(m_rows->applications()[index.row()]);
    };
    connect(m_list, &QListView::clicked, this, toggleRow);
    new RowKeys(m_list, toggleRow);

    m_rows->setSelectedIds(AppPickerModel::selectedIds(m_selectedApps));
    startScan();
}

AppPickerSheet::~AppPickerSheet()
{
    m_scanPool.waitForDone();
}

void AppPickerSheet::setSelectedApps(QList<AppIdentifier> selectedApps)
{
    m_selectedApps = std::move(selectedApps);
    m_rows->setSelectedIds(AppPickerModel::selectedIds(m_selectedApps));
}

void AppPickerSheet::toggle(const PickerApplication &application)
{
    const bool adds = !AppPickerModel::selectedIds(m_selectedApps).contains(application.listing.bundleId);
    // The icon is drawn into the snippet's small PNG only for an application
    // that joins the list.
    AppIdentifier identifier = adds ? AppPickerModel::identifierOf(application.listing)
                                    : AppIdentifier {application.listing.bundleId, application.listing.name, {}};
    setSelectedApps(AppPickerModel::toggled(m_selectedApps, identifier));
    emit selectedAppsEdited(m_selectedApps);
}

void AppPickerSheet::startScan()
{
    m_scanning = true;
    QList<ApplicationListing> running = m_collaborators.workspace.runningApplications();
    const Workspace *workspace = &m_collaborators.workspace;
    auto *watcher = new QFutureWatcher<QList<PickerApplication>>(this);
    connect(watcher, &QFutureWatcher<QList<PickerApplication>>::finished, this, [this, watcher] {
        watcher->deleteLater();
        showScan(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&m_scanPool, [workspace, running = std::move(running)] {
        return AppPickerModel::merged(running, workspace->installedApplications());
    }));
}

void AppPickerSheet::showScan(QList<PickerApplication> applications)
{
    m_available = std::move(applications);
    m_scanning = false;
    // A search typed while the scan ran applies to its result at once.
    filter();
    emit scanned();
}

void AppPickerSheet::filter()
{
    m_searchTimer->stop();
    m_rows->setApplications(AppPickerModel::filtered(m_available, m_search->text()));
}
