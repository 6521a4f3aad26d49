#include "ui/panels/ClipboardHistoryWindowController.h"

#include "base/Logging.h"
#include "clipboard/ClipboardHistoryService.h"
#include "ui/panels/ClipboardHistoryPanel.h"
#include "ui/panels/ClipboardHistoryView.h"
#include "ui/panels/ClipboardHistoryViewModel.h"

#include <QPointer>

namespace {
VERBATIX_LOGGING_CATEGORY(lcHandBack, "FocusHandBack")

ClipboardHistoryWindowController *sharedController = nullptr;
} // namespace

ClipboardHistoryWindowController::ClipboardHistoryWindowController(ClipboardHistoryService &service,
    Workspace &workspace, PastePick pastePick, std::chrono::milliseconds focusLimit, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_workspace(workspace)
    , m_pastePick(std::move(pastePick))
    , m_focusLimit(focusLimit)
    , m_model(std::make_unique<ClipboardHistoryViewModel>(service))
{
    connect(m_model.get(), &ClipboardHistoryViewModel::pasted, this, [this] {
        m_pastePending = true;
        m_model->hidden();
        m_panel->dismiss();
    });
}

ClipboardHistoryWindowController::~ClipboardHistoryWindowController()
{
    if (sharedController == this)
        sharedController = nullptr;
}

ClipboardHistoryWindowController *ClipboardHistoryWindowController::shared()
{
    return sharedController;
}

void ClipboardHistoryWindowController::setShared(ClipboardHistoryWindowController *controller)
{
    sharedController = controller;
}

void ClipboardHistoryWindowController::makePanel()
{
    m_panel = std::make_unique<ClipboardHistoryPanel>(*m_model, m_workspace, m_focusLimit);
    connect(&m_panel->view(), &ClipboardHistoryView::closeRequested, this, [this] {
        m_model->hidden();
        m_panel->dismiss();
    });
    connect(m_panel.get(), &ClipboardHistoryPanel::closedByUser, this, [this] { m_model->hidden(); });
    connect(m_panel.get(), &ClipboardHistoryPanel::lostFocus, this, [this] { m_model->hidden(); });
    connect(m_panel.get(), &FloatingPanel::focusHandedBack, this, &ClipboardHistoryWindowController::pasteWhenBack);
}

void ClipboardHistoryWindowController::showPanel()
{
    if (!m_panel)
        makePanel();
    if (!m_panel->isVisible()) {
        m_cameFrom = FloatingPanel::usersWindow(m_workspace);
        m_pastePending = false;
    }
    m_model->shown();
    m_panel->present();
    m_panel->view().focusSearch();
}

void ClipboardHistoryWindowController::pasteWhenBack()
{
    if (!std::exchange(m_pastePending, false))
        return;
    // Keys go to whatever has the focus: only into the window the user came
    // from, never into one that happened to come forward instead.
    const std::optional<RunningApplication> &frontmost = m_workspace.frontmostApplication();
    if (!frontmost || !m_cameFrom || frontmost->windowId == 0 || frontmost->windowId != m_cameFrom->windowId) {
        qCInfo(lcHandBack) << "the clipboard history's pick is not pasted: the window it was opened over is not "
                              "active again; the pick stays on the clipboard";
        emit copiedInstead();
        return;
    }
    pasteInto(m_service.lastPick(), frontmost->windowId);
}

// Through the insertion: the user's keys held, our own told apart, and the
// keyboard looked at once more before the chord.
QCoro::Task<> ClipboardHistoryWindowController::pasteInto(QString text, quint64 window)
{
    const QPointer<ClipboardHistoryWindowController> alive(this);
    const bool pasted = co_await m_pastePick(std::move(text), window);
    if (!pasted && alive)
        emit copiedInstead();
}
