#include "ui/panels/FillInWindowController.h"

#include "expansion/FillInViewModel.h"
#include "ui/panels/FillInWindow.h"
#include "ui/panels/FloatingPanel.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Tells the view model when the panel's window (the one it filters) takes
// the keyboard and each key press it receives, before it reaches the focused
// field.
class PanelKeyCounter final : public QObject
{
public:
    PanelKeyCounter(FillInViewModel &viewModel, QObject *parent)
        : QObject(parent)
        , m_viewModel(viewModel)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            m_viewModel.notePanelHasKeyboard(quint64(static_cast<QWindow *>(watched)->winId()));
        if (event->type() == QEvent::KeyPress) {
            const auto &key = *static_cast<QKeyEvent *>(event);
            if (endsTypedText(key))
                m_viewModel.noteKeyTypedInPanel(QString());
            else if (!key.text().isEmpty())
                m_viewModel.noteKeyTypedInPanel(key.text());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The keys the keyboard monitor reports as other than typed text:
    // chords, and keys that type no character (Return, Tab, Backspace,
    // Escape, arrows, Delete and the like). Modifiers on their own and dead
    // keys type nothing yet and end nothing.
    static bool endsTypedText(const QKeyEvent &key)
    {
        if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return true;
        const QString text = key.text();
        return text.isEmpty() ? key.key() < Qt::Key_Shift || key.key() > Qt::Key_Dead_Longsolidusoverlay
                              : !text.front().isPrint();
    }

    FillInViewModel &m_viewModel;
};

} // namespace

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
    // The focus leaving for another application ends nothing: the panel
    // stays on top with what was typed, for the user to come back to (after
    // copying a value from that application, say); only Cancel, Escape or
    // its close button end the request unfilled.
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
        m_panel->winId();
        m_panel->windowHandle()->installEventFilter(new PanelKeyCounter(m_viewModel, m_panel.get()));
    }
    m_panel->present();
}
