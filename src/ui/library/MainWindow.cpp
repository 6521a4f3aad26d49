#include "ui/library/MainWindow.h"

#include "base/NotificationBus.h"
#include "expansion/AccessibilityService.h"
#include "storage/SnippetStore.h"
#include "ui/library/RevealSlot.h"
#include "ui/library/Sidebar.h"
#include "ui/library/SnippetDetailView.h"
#include "ui/library/SnippetList.h"
#include "ui/library/SnippetListViewModel.h"
#include "ui/library/Theme.h"
#include "ui/library/Transitions.h"
#include "ui/library/UndoToastManager.h"
#include "ui/library/UndoToastView.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

std::optional<QUuid> MainWindow::pendingSnippetSelectionId;

namespace {

// Room for the notice's shadow.
constexpr int toastShadowMargin = 12;

QString quoted(const Snippet &snippet)
{
    return u'"' + snippet.displayTitle() + u'"';
}

// The toolbar's button of an action takes its name, for tests and for
// assistive technologies.
void nameButton(QToolBar &toolbar, QAction *action)
{
    action->setToolTip(action->text());
    if (QWidget *button = toolbar.widgetForAction(action)) {
        button->setObjectName(action->objectName());
        button->setAccessibleName(action->text());
    }
}

} // namespace

MainWindow::MainWindow(Collaborators collaborators, QWidget *parent)
    : QMainWindow(parent)
    , m_collaborators(std::move(collaborators))
    , m_viewModel(new SnippetListViewModel(m_collaborators.store, m_collaborators.searchDebounce, this))
    , m_toasts(new UndoToastManager(m_collaborators.toastLifetime, this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Verbatix"));
    setMinimumSize(800, 500);
    resize(1100, 700);

    m_sidebar = new Sidebar(*m_viewModel, [this](const QUuid &groupId) { createSnippetInGroup(groupId); });
    m_list = new SnippetList(*m_viewModel);
    connect(m_list, &SnippetList::selectedSnippetChanged, this, &MainWindow::setSelectedSnippet);
    connect(m_list, &SnippetList::snippetCreated, this, &MainWindow::didCreateSnippet);
    connect(m_list, &SnippetList::deleteRequested, this, &MainWindow::deleteSelectedSnippet);
    connect(m_list, &SnippetList::importRequested, this, [this] {
        if (m_collaborators.showImport)
            m_collaborators.showImport(this);
    });
    m_detailColumn = new QWidget;
    m_readOnlyDetail = new SnippetDetailView(m_detailColumn);
    auto *detailLayout = new QVBoxLayout(m_detailColumn);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addWidget(m_readOnlyDetail);

    auto *split = new QSplitter;
    split->setObjectName(QStringLiteral("main-split"));
    split->setChildrenCollapsible(false);
    split->addWidget(m_sidebar);
    split->addWidget(m_list);
    split->addWidget(m_detailColumn);
    split->setStretchFactor(2, 1);
    split->setSizes({220, 320, 560});

    auto *central = new QWidget;
    m_bannerSlot = new RevealSlot(central);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bannerSlot);
    layout->addWidget(split, 1);
    setCentralWidget(central);

    m_toastHost = new QWidget(central);
    m_toastHost->setObjectName(QStringLiteral("undo-toast-host"));
    auto *toastLayout = new QVBoxLayout(m_toastHost);
    toastLayout->setContentsMargins(toastShadowMargin, toastShadowMargin, toastShadowMargin, toastShadowMargin);
    m_toastView = new UndoToastView(m_collaborators.reduceTransparency);
    toastLayout->addWidget(m_toastView);
    m_toastHost->hide();
    connect(m_toastView, &UndoToastView::undoRequested, m_toasts, &UndoToastManager::undo);
    connect(m_toastView, &UndoToastView::dismissRequested, m_toasts, &UndoToastManager::dismiss);
    connect(m_toasts, &UndoToastManager::currentToastChanged, this, &MainWindow::showToast);

    buildToolbar();

    connect(m_viewModel, &SnippetListViewModel::contentsChanged, this, [this] {
        if (!m_editor)
            showDetail();
    });
    // Raised on a later turn, never inside the change that reported it, and
    // with the error as reported, which a later success may have cleared.
    connect(m_viewModel, &SnippetListViewModel::lastErrorChanged, this, [this] {
        if (const std::optional<SnippetStoreError> &error = m_viewModel->lastError())
            QMetaObject::invokeMethod(
                this, [this, error = *error] { showSaveError(error); }, Qt::QueuedConnection);
    });
    connect(&m_collaborators.accessibility, &AccessibilityService::isAccessibilityEnabledChanged, this,
        &MainWindow::showBanner);
    auto &bus = NotificationBus::shared();
    bus.subscribe(Notifications::duplicateSnippet, this, [this](const QVariant &) { duplicateSelectedSnippet(); });
    bus.subscribe(Notifications::deleteSnippet, this, [this](const QVariant &) { deleteSelectedSnippet(); });
    bus.subscribe(
        Notifications::selectSnippetFromURL, this, [this](const QVariant &payload) { selectSnippet(payload); });
    showBanner();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolbar()
{
    auto *toolbar = m_toolbar = addToolBar(tr("Toolbar"));
    toolbar->setObjectName(QStringLiteral("main-toolbar"));
    toolbar->setMovable(false);
    // Named, not only drawn: most desktops leave a toolbar's style at
    // icons only, where three plus-shaped symbols are hard to tell apart.
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    toolbar->addAction(m_sidebar->newGroupAction());
    auto *spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);

    m_statistics = toolbar->addAction(
        Theme::symbol(QStringLiteral("view-statistics"), QStyle::SP_FileDialogInfoView), tr("Statistics"));
    m_statistics->setObjectName(QStringLiteral("statistics-button"));
    m_statistics->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    m_statistics->setEnabled(bool(m_collaborators.showStatistics));
    connect(m_statistics, &QAction::triggered, this, [this] {
        if (m_collaborators.showStatistics)
            m_collaborators.showStatistics(this);
    });

    m_newSnippet = toolbar->addAction(
        Theme::symbol(QStringLiteral("document-new"), QStyle::SP_FileDialogNewFolder), tr("New Snippet"));
    m_newSnippet->setObjectName(QStringLiteral("new-snippet-button"));
    m_newSnippet->setShortcut(QKeySequence::New);
    connect(m_newSnippet, &QAction::triggered, this, [this] { didCreateSnippet(m_viewModel->createNewSnippet()); });

    for (QAction *action : {m_sidebar->newGroupAction(), m_statistics, m_newSnippet})
        nameButton(*toolbar, action);
}

// The editor's commands go before the window's own, after the spacer. They
// show their symbols only (their names are their tooltips): with names,
// the row outgrew the window and put New Snippet, the window's main
// command, out of sight in the toolbar's overflow menu.
void MainWindow::showEditorActions(bool shown)
{
    for (QAction *action : m_editor->actions()) {
        if (!shown) {
            m_toolbar->removeAction(action);
            continue;
        }
        m_toolbar->insertAction(m_statistics, action);
        nameButton(*m_toolbar, action);
        if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
}

void MainWindow::setSelectedSnippet(const std::optional<Snippet> &snippet)
{
    const bool sameSnippet = (snippet ? snippet->id : QUuid()) == (m_selectedSnippet ? m_selectedSnippet->id : QUuid());
    m_selectedSnippet = snippet;
    m_viewModel->setEditedSnippet(snippet ? std::optional(snippet->id) : std::nullopt);
    if (m_list->selectedSnippet() != snippet || !sameSnippet)
        m_list->setSelectedSnippet(snippet);
    if (sameSnippet && m_editor)
        return;
    showDetail();
    if (sameSnippet)
        return;
    QPointer<QWidget> shown = m_editor ? m_editor : m_readOnlyDetail;
    Transitions::run(m_detailColumn, Transitions::detailSwitch, m_collaborators.reduceMotion, [shown](qreal progress) {
        if (shown)
            Transitions::setOpacity(shown, progress);
    });
}

void MainWindow::setEditorFactory(EditorFactory makeEditor)
{
    m_collaborators.makeEditor = std::move(makeEditor);
    showDetail();
}

void MainWindow::showDetail()
{
    if (m_editor) {
        showEditorActions(false);
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    const auto current
        = m_selectedSnippet ? std::optional(m_viewModel->currentSnippet(*m_selectedSnippet)) : std::nullopt;
    if (current && m_collaborators.makeEditor) {
        // The editor's commands take the snippet as edited since.
        const Snippet selected = *m_selectedSnippet;
        m_editor = m_collaborators.makeEditor(
            *current, [this, selected] { deleteSnippet(m_viewModel->currentSnippet(selected)); },
            [this, selected] { copySnippet(m_viewModel->currentSnippet(selected)); }, m_detailColumn);
        m_detailColumn->layout()->addWidget(m_editor);
        showEditorActions(true);
        m_readOnlyDetail->hide();
        return;
    }
    m_readOnlyDetail->show();
    m_readOnlyDetail->showSnippet(current);
}

void MainWindow::createSnippetInGroup(const QUuid &groupId)
{
    didCreateSnippet(m_viewModel->createSnippet(groupId));
}

void MainWindow::didCreateSnippet(const Snippet &snippet)
{
    m_viewModel->reveal(snippet);
    setSelectedSnippet(snippet);
    m_toasts->show(tr("Created ") + quoted(snippet), [this, id = snippet.id] {
        m_collaborators.store.moveToRecentlyDeleted(id);
        if (m_selectedSnippet && m_selectedSnippet->id == id)
            setSelectedSnippet(std::nullopt);
    });
}

void MainWindow::deleteSnippet(const Snippet &snippet)
{
    const QString title = quoted(snippet);
    m_collaborators.store.moveToRecentlyDeleted(snippet.id);
    setSelectedSnippet(std::nullopt);
    m_toasts->show(
        tr("Deleted ") + title, [this, id = snippet.id] { m_collaborators.store.restoreFromRecentlyDeleted(id); });
}

void MainWindow::copySnippet(const Snippet &snippet)
{
    QGuiApplication::clipboard()->setText(snippet.content);
    m_collaborators.store.recordUsage(snippet);
}

void MainWindow::duplicateSelectedSnippet()
{
    if (!m_selectedSnippet)
        return;
    if (const auto copy = m_collaborators.store.duplicateSnippet(m_viewModel->currentSnippet(*m_selectedSnippet))) {
        m_viewModel->reveal(*copy);
        setSelectedSnippet(*copy);
    }
}

void MainWindow::deleteSelectedSnippet()
{
    if (m_selectedSnippet)
        deleteSnippet(m_viewModel->currentSnippet(*m_selectedSnippet));
}

void MainWindow::selectSnippet(const QVariant &payload)
{
    pendingSnippetSelectionId.reset();
    const QVariant id = payload.toMap().value(QStringLiteral("snippetId"));
    if (!id.canConvert<QUuid>())
        return;
    if (const auto snippet = m_collaborators.store.snippet(id.value<QUuid>()))
        setSelectedSnippet(*snippet);
}

void MainWindow::applyPendingSnippetSelection()
{
    const auto id = std::exchange(pendingSnippetSelectionId, std::nullopt);
    if (!id)
        return;
    if (const auto snippet = m_collaborators.store.snippet(*id))
        setSelectedSnippet(*snippet);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    applyPendingSnippetSelection();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    placeToast();
}

void MainWindow::showBanner()
{
    const bool missing = !m_collaborators.accessibility.isAccessibilityEnabled();
    if (missing == bool(m_banner))
        return;
    if (!missing) {
        // It slides up and fades, and is deleted once gone.
        m_banner = nullptr;
        Transitions::run(
            m_bannerSlot, Transitions::presence, m_collaborators.reduceMotion,
            [this](qreal progress) { revealBanner(1 - progress); }, [this] { m_bannerSlot->setContent(nullptr); });
        return;
    }
    // A new banner each time, so that it starts at its first explanation.
    m_banner = new AccessibilityPermissionBanner(
        m_collaborators.accessibility, m_collaborators.bannerActions, m_collaborators.reduceTransparency);
    m_bannerSlot->setContent(m_banner);
    Transitions::run(m_bannerSlot, Transitions::presence, m_collaborators.reduceMotion,
        [this](qreal progress) { revealBanner(progress); });
}

void MainWindow::revealBanner(qreal fraction)
{
    m_bannerSlot->setRevealed(fraction);
    if (QWidget *banner = m_bannerSlot->content())
        Transitions::setOpacity(banner, fraction);
}

void MainWindow::showToast()
{
    const auto &toast = m_toasts->currentToast();
    if (!toast) {
        // It fades where it is.
        Transitions::run(
            m_toastHost, Transitions::presence, m_collaborators.reduceMotion,
            [this](qreal progress) { Transitions::setOpacity(m_toastHost, 1 - progress); },
            [this] {
                m_toastHost->hide();
                Transitions::setOpacity(m_toastHost, 1);
            });
        return;
    }
    // Each notice rises from the bottom edge while fading in.
    m_toastView->setMessage(toast->message);
    m_toastHost->show();
    m_toastHost->raise();
    Transitions::run(m_toastHost, Transitions::presence, m_collaborators.reduceMotion, [this](qreal progress) {
        m_toastLowering = 1 - progress;
        placeToast();
        Transitions::setOpacity(m_toastHost, progress);
    });
}

void MainWindow::placeToast()
{
    const QWidget *area = centralWidget();
    const int width = std::min(m_toastView->sizeHint().width() + 40, area->width() - 32) + 2 * toastShadowMargin;
    const int height = m_toastView->sizeHint().height() + 2 * toastShadowMargin;
    const int lowering = int(m_toastLowering * (height + 8));
    m_toastHost->setGeometry((area->width() - width) / 2, area->height() - height + lowering, width, height);
}

void MainWindow::showSaveError(const SnippetStoreError &error)
{
    // A file that could not be read at start has an alert of its own.
    if (error.isLoadFailure() || m_showingSaveError)
        return;
    m_showingSaveError = true;
    const QString &description = error.description;
    // Descriptions that are whole sentences already end in a full stop.
    const QString stop = description.endsWith(u'.') ? QString() : QStringLiteral(".");
    auto *alert = new QMessageBox(QMessageBox::Warning, tr("Save Error"),
        tr("Verbatix couldn't save your changes: ") + description + stop + tr(" Check disk space and permissions."),
        QMessageBox::Ok, this);
    alert->setObjectName(QStringLiteral("save-error-alert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::finished, this, [this] { m_showingSaveError = false; });
    alert->open();
}
