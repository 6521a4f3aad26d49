#include "ui/panels/FloatingPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <memory>

FloatingPanel::FloatingPanel(Workspace &workspace, std::chrono::milliseconds focusLimit, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_workspace(workspace)
{
    m_focusLimit.setSingleShot(true);
    m_focusLimit.setInterval(focusLimit);
    connect(&m_focusLimit, &QTimer::timeout, this, &FloatingPanel::finishHandBack);
    connect(&m_workspace, &Workspace::frontmostApplicationChanged, this, [this] {
        const std::optional<RunningApplication> &frontmost = m_workspace.frontmostApplication();
        if (m_isHandingBack && frontmost && m_previous && frontmost->windowId == m_previous->windowId)
            finishHandBack();
    });
}

FloatingPanel::~FloatingPanel() = default;

void FloatingPanel::present()
{
    if (!isVisible()) {
        // Still the other application's window: the panel is not active yet.
        m_previous = usersWindow(m_workspace);
        if (m_placement)
            move(m_placement(frameSize()));
        else
            centreOnScreen();
    }
    m_isHandingBack = false;
    m_focusLimit.stop();
    m_workspace.keepOnAllDesktops(winId());
    show();
    raise();
    activateWindow();
    // The window manager may refuse a program that the user has not just
    // used; a pager's request, sent once our window is mapped, it grants.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            return;
        RunningApplication self;
        self.windowId = quint64(winId());
        m_workspace.activate(self);
    });
}

void FloatingPanel::dismiss()
{
    hide();
    if (!m_previous) {
        emit focusHandedBack();
        return;
    }
    m_isHandingBack = true;
    m_focusLimit.start();
    m_workspace.activate(*m_previous);
    const std::optional<RunningApplication> &frontmost = m_workspace.frontmostApplication();
    if (m_isHandingBack && frontmost && frontmost->windowId == m_previous->windowId)
        finishHandBack();
}

void FloatingPanel::finishHandBack()
{
    if (!m_isHandingBack)
        return;
    m_isHandingBack = false;
    m_focusLimit.stop();
    m_previous.reset();
    emit focusHandedBack();
}

void FloatingPanel::closeEvent(QCloseEvent *event)
{
    // Hidden, never destroyed: the next request reuses the panel.
    event->accept();
    emit closedByUser();
}

std::optional<RunningApplication> FloatingPanel::usersWindow(const Workspace &workspace)
{
    const std::optional<RunningApplication> &frontmost = workspace.frontmostApplication();
    if (!frontmost || frontmost->windowId == 0)
        return frontmost;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        const auto *panel = qobject_cast<const FloatingPanel *>(window);
        if (panel && panel->isVisible() && quint64(panel->winId()) == frontmost->windowId)
            return panel->m_previous;
    }
    return frontmost;
}

QScreen *FloatingPanel::screenShowing(const std::optional<RunningApplication> &application)
{
    QScreen *screen = nullptr;
    // Window ids name X11 windows; other platforms (offscreen tests) have
    // no foreign windows to look at.
    if (application && application->windowId != 0 && QGuiApplication::platformName() == u"xcb") {
        // Another program's window, seen through Qt only to find its screen.
        const std::unique_ptr<QWindow> window(QWindow::fromWinId(WId(application->windowId)));
        if (window)
            screen = QGuiApplication::screenAt(window->mapToGlobal(QPoint(window->width() / 2, window->height() / 2)));
    }
    return screen ? screen : QGuiApplication::primaryScreen();
}

void FloatingPanel::centreOnScreen()
{
    const QScreen *screen = screenShowing(m_previous);
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize size = frameSize();
    move(available.x() + (available.width() - size.width()) / 2,
        available.y() + (available.height() - size.height()) / 2 - m_raiseAboveCentre);
}
