#include "app/WidgetShellWindows.h"

#include "app/WindowActivation.h"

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

void WidgetShellWindows::toggleMenuBarPanel(const QRect &iconGeometry)
{
    if (!m_menuBarPanel && m_factories.menuBarPanel)
        m_menuBarPanel = m_factories.menuBarPanel();
    if (m_menuBarPanel)
        m_menuBarPanel->toggle(iconGeometry);
}
