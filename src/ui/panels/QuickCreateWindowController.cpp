#include "ui/panels/QuickCreateWindowController.h"

#include "ui/panels/FloatingPanel.h"
#include "ui/panels/QuickCreateForm.h"
#include "ui/panels/QuickCreateView.h"
#include "ui/panels/QuickSearchPanelDelegate.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

QuickCreateWindowController *sharedController = nullptr;

} // namespace

QuickCreateWindowController::QuickCreateWindowController(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_collaborators(collaborators)
{ }

QuickCreateWindowController::~QuickCreateWindowController()
{
    if (sharedController == this)
        sharedController = nullptr;
}

QuickCreateWindowController *QuickCreateWindowController::shared()
{
    return sharedController;
}

void QuickCreateWindowController::setShared(QuickCreateWindowController *controller)
{
    sharedController = controller;
}

void QuickCreateWindowController::makePanel()
{
    m_panel = std::make_unique<FloatingPanel>(m_collaborators.workspace);
    m_panel->setObjectName(QStringLiteral("quick-create-panel"));
    m_panel->setWindowTitle(QStringLiteral("Quick Create"));
    m_panel->setWindowFlag(Qt::FramelessWindowHint);
    m_panel->setAttribute(Qt::WA_TranslucentBackground);
    m_panel->setRaiseAboveCentre(raiseAboveCentre);
    m_panel->setFixedSize(QuickCreateView::panelWidth, QuickCreateView::panelHeight);
    auto *layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // However the panel closes, a link's form goes with it.
    QPointer<QuickCreateWindowController> self(this);
    m_closer = std::make_unique<QuickSearchPanelDelegate>(*m_panel, [self] {
        if (self)
            self->clearExternalForm();
    });
    putForm(std::nullopt);
}

void QuickCreateWindowController::putForm(const std::optional<QuickCreatePrefill> &prefill)
{
    QPointer<QuickCreateWindowController> self(this);
    auto *form = new QuickCreateForm(m_collaborators.store, prefill);
    auto *view = new QuickCreateView(*form, m_collaborators.store, m_collaborators.reduceTransparency, [self] {
        if (self)
            self->close();
    });
    // A form lives and goes with its view.
    form->setParent(view);
    m_panel->layout()->addWidget(view);
    if (m_view) {
        // Its own button may be what asked for the new form.
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = view;
    m_showsExternalPrefill = prefill && prefill->isExternal;
}

void QuickCreateWindowController::clearExternalForm()
{
    if (m_showsExternalPrefill && m_panel)
        putForm(std::nullopt);
}

void QuickCreateWindowController::show(const std::optional<QuickCreatePrefill> &prefill)
{
    if (!m_panel)
        makePanel();
    // What the user is typing wins over what another program asks for.
    if (prefill && prefill->isExternal && m_panel->isVisible())
        return;
    if (prefill)
        putForm(prefill);
    // Centres and raises a panel that was not shown, and asks the window
    // manager for the focus either way.
    m_panel->present();
}

void QuickCreateWindowController::close()
{
    if (m_panel && m_panel->isVisible())
        m_panel->dismiss();
    clearExternalForm();
}
