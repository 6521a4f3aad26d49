#include "ui/panels/QuickSearchWindowController.h"

#include "expansion/AccessibilityService.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/QuickSearchView.h"

#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

QuickSearchWindowController::QuickSearchWindowController(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
    , m_viewModel({m_collaborators.store, m_collaborators.accessibility, m_collaborators.activateSnippet,
          m_collaborators.debounce})
{ }

QuickSearchWindowController::~QuickSearchWindowController() = default;

void QuickSearchWindowController::makePanel()
{
    m_panel = std::make_unique<FloatingPanel>(m_collaborators.workspace);
    m_panel->setObjectName(QStringLiteral("quick-search-panel"));
    m_panel->setWindowTitle(QStringLiteral("Quick Search"));
    m_panel->setRaiseAboveCentre(raiseAboveCentre);
    auto *layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<QuickSearchWindowController> self(this);
    m_view = new QuickSearchView(
        m_viewModel,
        [self]() -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            co_return co_await self->prepareForInsertion();
        },
        [self] {
            if (self && self->m_panel)
                self->m_panel->hide();
        },
        m_panel.get());
    layout->addWidget(m_view);
    m_panel->setFixedSize(QuickSearchView::panelWidth, QuickSearchView::panelHeight);
    m_delegate = std::make_unique<QuickSearchPanelDelegate>(*m_panel, [self] {
        if (self)
            self->resetQuery();
    });
}

void QuickSearchWindowController::resetQuery()
{
    m_viewModel.setSearchText(QString());
    m_viewModel.setSelectedIndex(0);
    m_viewModel.performSearch();
}

void QuickSearchWindowController::show()
{
    if (!m_panel)
        makePanel();
    if (!m_panel->isVisible()) {
        resetQuery();
        m_originatingApp = m_collaborators.workspace.frontmostApplication();
    }
    // Centres and raises a panel that was not shown, and asks the window
    // manager for the focus either way.
    m_panel->present();
}

bool QuickSearchWindowController::isFrontmost(const RunningApplication &application) const
{
    const std::optional<RunningApplication> &frontmost = m_collaborators.workspace.frontmostApplication();
    if (!frontmost)
        return false;
    // By process where both tell it, else by window.
    const bool isActive = application.processId != 0 && frontmost->processId != 0
        ? frontmost->processId == application.processId
        : application.windowId != 0 && frontmost->windowId == application.windowId;
    if (!isActive)
        return false;
    // The window manager switches windows before the accessibility bus moves
    // the focus; until it has, keys would go to a field nobody can see, and
    // the engine types into none.
    const AccessibilityService &accessibility = m_collaborators.accessibility;
    return !accessibility.isAccessibilityEnabled()
        || accessibility.typingFocus(frontmost).kind != AccessibilityService::TypingFocus::Kind::Unreadable;
}

QCoro::Task<bool> QuickSearchWindowController::prepareForInsertion()
{
    if (m_panel)
        m_panel->hide();
    if (!m_originatingApp || m_collaborators.workspace.isTerminated(*m_originatingApp))
        co_return false;
    const RunningApplication application = *std::exchange(m_originatingApp, std::nullopt);
    m_collaborators.workspace.activate(application);
    const HandBack timing = m_collaborators.handBack;
    const auto deadline = std::chrono::steady_clock::now() + timing.limit;
    QPointer<QuickSearchWindowController> self(this);
    while (std::chrono::steady_clock::now() < deadline) {
        const bool isBack = isFrontmost(application);
        co_await QCoro::sleepFor(timing.poll);
        if (!self)
            co_return false;
        if (isBack)
            co_return true;
    }
    co_return false;
}
