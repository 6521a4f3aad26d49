#include "app/TrayIcon.h"

#include "app/ShellWindows.h"
#include "storage/SettingsStore.h"
#include "sync/SyncService.h"
#include "ui/panels/MenuBarStatusSource.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QSystemTrayIcon>

namespace {

// The bolt in the desktop's text colour: filled while running, outlined
// while paused. Theme icons of that name are rare on Linux desktops.
QIcon boltIcon(bool filled)
{
    const QString themeName = filled ? QStringLiteral("bolt.fill") : QStringLiteral("bolt");
    if (QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bolt;
    bolt.moveTo(38, 4);
    bolt.lineTo(12, 36);
    bolt.lineTo(30, 36);
    bolt.lineTo(24, 60);
    bolt.lineTo(52, 26);
    bolt.lineTo(34, 26);
    bolt.closeSubpath();
    const QColor colour = QApplication::palette().color(QPalette::WindowText);
    painter.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(filled ? QBrush(colour) : Qt::NoBrush);
    painter.drawPath(bolt);
    return QIcon(pixmap);
}

} // namespace

TrayIcon::TrayIcon(MenuBarStatusSource &status, SettingsStore &settings, ShellWindows &windows,
    MenuBarCommands::Actions actions, QObject *parent)
    : QObject(parent)
    , m_status(status)
    , m_settings(settings)
    , m_actions(std::move(actions))
    , m_menu(std::make_unique<QMenu>())
{
    // Desktops that show only the menu read the commands from it.
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayIcon::rebuildMenu);
    rebuildMenu();
    m_icon = new QSystemTrayIcon(this);
    m_icon->setContextMenu(m_menu.get());
    // Every click toggles the panel: a click that comes within the double
    // click time of the one before (the panel opened, a snippet picked, the
    // icon clicked again) arrives as a double click alone.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this, &windows](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            windows.toggleMenuBarPanel(m_icon->geometry());
    });
    connect(&m_status, &MenuBarStatusSource::changed, this, &TrayIcon::update);
    // Hosts that read the menu over D-Bus may not announce that they show it.
    connect(&m_status, &MenuBarStatusSource::changed, this, &TrayIcon::rebuildMenu);
    connect(&m_settings, &SettingsStore::settingsChanged, this, &TrayIcon::updateVisibility);
    update();
    updateVisibility();
}

void TrayIcon::rebuildMenu()
{
    m_menu->clear();
    const MenuBarCommands::Status status = m_status.status();
    QAction *header = m_menu->addAction(status.accessibleText());
    header->setObjectName(QStringLiteral("tray-status"));
    header->setEnabled(false);
    m_menu->addSeparator();
    const auto add = [this](const MenuBarCommands::Command &command) {
        const MenuBarCommands::Action action = command.action;
        QAction *item = m_menu->addAction(command.title, this, [this, action] { m_actions.run(action); });
        // "menu-bar-new-snippet" is "tray-new-snippet" here.
        item->setObjectName(QStringLiteral("tray-") + command.objectName.mid(QStringLiteral("menu-bar-").size()));
    };
    const QList<MenuBarCommands::Command> commands = MenuBarCommands::commands(status);
    for (const MenuBarCommands::Command &command : commands)
        add(command);
    m_menu->addSeparator();
    const QList<MenuBarCommands::Command> application = MenuBarCommands::applicationCommands();
    for (const MenuBarCommands::Command &command : application) {
        if (command.action == MenuBarCommands::Action::QuitApplication)
            m_menu->addSeparator();
        add(command);
    }
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayIcon::isVisible() const
{
    return m_icon->isVisible() && isAvailable();
}

void TrayIcon::updateVisibility()
{
    const AppSettings &settings = m_settings.settings();
    m_icon->setVisible(isWanted(settings.showInMenuBar, settings.showInDock));
}

void TrayIcon::update()
{
    const bool running = m_status.status().isRunning;
    m_icon->setIcon(boltIcon(running));
    QString tip = running ? QStringLiteral("Verbatix running") : QStringLiteral("Verbatix paused");
    if (const QString trouble = syncTrouble(); !trouble.isEmpty())
        tip += QStringLiteral("\nSync: ") + trouble;
    m_icon->setToolTip(tip);
}

QString TrayIcon::syncTrouble() const
{
    if (!m_sync || !m_settings.settings().syncEnabled)
        return {};
    const SyncStatus &status = m_sync->syncStatus();
    return status.kind == SyncStatus::Kind::Error ? status.errorText : QString();
}

void TrayIcon::followSync(const SyncService &sync)
{
    m_sync = &sync;
    connect(&sync, &SyncService::syncStatusChanged, this, &TrayIcon::update);
    connect(&m_settings, &SettingsStore::settingsChanged, this, &TrayIcon::update);
    update();
}
