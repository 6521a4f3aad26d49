#include "ui/panels/FillInWindowController.h"

#include "expansion/FillInViewModel.h"
#include "ui/panels/FillInWindow.h"
#include "ui/panels/FloatingPanel.h"

#include <QGuiApplication>
#include <QVBoxLayout>

FillInWindowController::FillInWindowController(
    FillInViewModel &viewModel, Workspace &workspace, std::chrono::milliseconds delay, QObject *parent)
    : QObject(parent)
    , m_viewModel(viewModel)
    , m_workspace(workspace)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(delay);
    connect(&m_delay, &QTimer::timeout, this, &FillInWindowController::act);
    // Later changes within the delay are folded into the one look at its end.
    connect(&m_viewModel, &FillInViewModel::isPresentedChanged, this, [this] {
        if (!m_delay.isActive())
            m_delay.start();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            cancelIfPresented();
    });
}

FillInWindowController::~FillInWindowController() = default;

void FillInWindowController::cancelIfPresented()
{
    if (m_viewModel.isPresented())
        m_viewModel.cancel();
}

void FillInWindowController::act()
{
    if (m_viewModel.isPresented()) {
        showPanel();
        return;
    }
    // Also when the user closed the panel: the focus still goes back.
    if (m_panel)
        m_panel->dismiss();
    else
        m_viewModel.reportPanelClosed();
}

void FillInWindowController::showPanel()
{
    if (!m_panel) {
        m_panel = std::make_unique<FloatingPanel>(m_workspace);
        m_panel->setWindowTitle(QStringLiteral("Fill In"));
        m_panel->setObjectName(QStringLiteral("fill-in-panel"));
        m_window = new FillInWindow(m_viewModel, m_panel.get());
        auto *layout = new QVBoxLayout(m_panel.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_window);
        m_panel->resize(panelWidth, panelHeight);
        connect(m_panel.get(), &FloatingPanel::closedByUser, this, &FillInWindowController::cancelIfPresented);
        connect(m_panel.get(), &FloatingPanel::focusHandedBack, &m_viewModel, &FillInViewModel::reportPanelClosed);
    }
    m_panel->present();
}
