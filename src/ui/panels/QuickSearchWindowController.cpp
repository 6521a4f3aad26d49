#include "ui/panels/QuickSearchWindowController.h"

#include "expansion/AccessibilityService.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/QuickSearchView.h"

#include <QPointer>
#include <QVBoxLayout>

QuickSearchWindowController::QuickSearchWindowController(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
    , m_viewModel({m_collaborators.store, m_collaborators.accessibility, m_collaborators.activateSnippet,
          m_collaborators.debounce, m_collaborators.copySnippet})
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
        m_originatingApp = FloatingPanel::usersWindow(m_collaborators.workspace);
    }
    // Centres and raises a panel that was not shown, and asks the window
    // manager for the focus either way.
    m_panel->present();
}

QCoro::Task<bool> QuickSearchWindowController::prepareForInsertion()
{
    if (m_panel)
        m_panel->hide();
    if (!m_originatingApp)
        co_return false;
    const RunningApplication application = *std::exchange(m_originatingApp, std::nullopt);
    const FocusHandBack handBack {m_collaborators.workspace, m_collaborators.accessibility, m_collaborators.handBack};
    co_return co_await handBack.to(application, this);
}
