#include "app/TrayIcon.h"

#include "expansion/ExpansionEngine.h"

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

TrayIcon::TrayIcon(ExpansionEngine &engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_menu(std::make_unique<QMenu>())
{
    m_toggleExpansion = m_menu->addAction(QString(), this, [this] {
        if (m_engine.isRunning())
            m_engine.stop();
        else
            m_engine.start();
    });
    m_toggleExpansion->setObjectName(QStringLiteral("tray-toggle-expansion"));
    m_menu->addSeparator();
    QAction *quit = m_menu->addAction(QStringLiteral("Quit Verbatix"), qApp, &QCoreApplication::quit);
    quit->setObjectName(QStringLiteral("tray-quit"));

    m_icon = new QSystemTrayIcon(this);
    m_icon->setContextMenu(m_menu.get());
    // Some trays open the menu only on a right click; a left click opens it too.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    connect(&m_engine, &ExpansionEngine::isRunningChanged, this, &TrayIcon::update);
    update();
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::show()
{
    m_icon->show();
}

void TrayIcon::update()
{
    const bool running = m_engine.isRunning();
    m_icon->setIcon(boltIcon(running));
    m_icon->setToolTip(running ? QStringLiteral("Verbatix running") : QStringLiteral("Verbatix paused"));
    m_toggleExpansion->setText(running ? QStringLiteral("Pause Expansion") : QStringLiteral("Resume Expansion"));
}
