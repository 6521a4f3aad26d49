#include "app/TrayIcon.h"

#include "app/ShellWindows.h"
#include "expansion/ExpansionEngine.h"
#include "storage/SettingsStore.h"
#include "ui/panels/ClipboardHistoryWindowController.h"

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

TrayIcon::TrayIcon(ExpansionEngine &engine, SettingsStore &settings, ShellWindows &windows, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_settings(settings)
    , m_menu(std::make_unique<QMenu>())
{
    QAction *open = m_menu->addAction(QStringLiteral("Open Verbatix"), this, [&windows] { windows.showMainWindow(); });
    open->setObjectName(QStringLiteral("tray-open"));
    m_toggleExpansion = m_menu->addAction(QString(), this, [this] {
        if (m_engine.isRunning())
            m_engine.stop();
        else
            m_engine.start();
    });
    m_toggleExpansion->setObjectName(QStringLiteral("tray-toggle-expansion"));
    QAction *history = m_menu->addAction(QStringLiteral("Clipboard History..."), this, [] {
        if (ClipboardHistoryWindowController *controller = ClipboardHistoryWindowController::shared())
            controller->showPanel();
    });
    history->setObjectName(QStringLiteral("tray-clipboard-history"));
    QAction *preferences
        = m_menu->addAction(QStringLiteral("Preferences..."), this, [&windows] { windows.showPreferences(); });
    preferences->setObjectName(QStringLiteral("tray-preferences"));
    m_menu->addSeparator();
    QAction *quit = m_menu->addAction(QStringLiteral("Quit Verbatix"), qApp, &QCoreApplication::quit);
    quit->setObjectName(QStringLiteral("tray-quit"));

    m_icon = new QSystemTrayIcon(this);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this, &windows](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            windows.toggleMenuBarPanel(QCursor::pos());
    });
    connect(&m_engine, &ExpansionEngine::isRunningChanged, this, &TrayIcon::update);
    connect(&m_settings, &SettingsStore::settingsChanged, this, &TrayIcon::updateVisibility);
    update();
    updateVisibility();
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
    const bool running = m_engine.isRunning();
    m_icon->setIcon(boltIcon(running));
    m_icon->setToolTip(running ? QStringLiteral("Verbatix running") : QStringLiteral("Verbatix paused"));
    m_toggleExpansion->setText(running ? QStringLiteral("Pause Expansion") : QStringLiteral("Resume Expansion"));
}
