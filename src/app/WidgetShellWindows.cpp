#include "app/WidgetShellWindows.h"

#include "app/WindowActivation.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Inside the screen that holds `anchor`, below it when there is room.
QPoint panelPosition(const QWidget &panel, const QPoint &anchor)
{
    const QScreen *screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        return anchor;
    const QRect area = screen->availableGeometry();
    QPoint position(anchor.x() - panel.width() / 2, anchor.y());
    position.setX(std::clamp(position.x(), area.left(), std::max(area.left(), area.right() - panel.width())));
    if (position.y() + panel.height() > area.bottom())
        position.setY(std::max(area.top(), anchor.y() - panel.height()));
    return position;
}

} // namespace

WidgetShellWindows::WidgetShellWindows(Factories factories, std::function<void(QWidget &)> onMainWindowMade)
    : m_factories(std::move(factories))
    , m_onMainWindowMade(std::move(onMainWindowMade))
{ }

WidgetShellWindows::~WidgetShellWindows()
{
    delete m_mainWindow.data();
}

QWidget &WidgetShellWindows::showMainWindow()
{
    if (!m_mainWindow) {
        m_mainWindow = m_factories.mainWindow().release();
        ++m_mainWindowsMade;
        m_mainWindow->setObjectName(
            m_mainWindowsMade == 1 ? QStringLiteral("main") : QStringLiteral("main-%1").arg(m_mainWindowsMade));
        if (m_onMainWindowMade)
            m_onMainWindowMade(*m_mainWindow);
    }
    bringWindowForward(*m_mainWindow);
    return *m_mainWindow;
}

void WidgetShellWindows::showPreferences()
{
    if (!m_preferences)
        m_preferences = m_factories.preferences();
    bringWindowForward(*m_preferences);
}

void WidgetShellWindows::toggleMenuBarPanel(const QPoint &anchor)
{
    if (!m_menuBarPanel)
        m_menuBarPanel = m_factories.menuBarPanel();
    if (m_menuBarPanel->isVisible()) {
        m_menuBarPanel->hide();
        return;
    }
    m_menuBarPanel->move(panelPosition(*m_menuBarPanel, anchor));
    m_menuBarPanel->show();
    m_menuBarPanel->activateWindow();
}
