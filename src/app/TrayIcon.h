#pragma once

#include <QObject>

#include <memory>

class ExpansionEngine;
class QAction;
class QMenu;
class QSystemTrayIcon;

// The program's icon in the desktop's tray: a bolt, filled while expansion
// runs, with a menu to pause or resume expansion and to quit.
class TrayIcon final : public QObject
{
    Q_OBJECT

public:
    explicit TrayIcon(ExpansionEngine &engine, QObject *parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop has a tray to show the icon in.
    static bool isAvailable();
    void show();

private:
    void update();

    ExpansionEngine &m_engine;
    std::unique_ptr<QMenu> m_menu;
    QAction *m_toggleExpansion = nullptr;
    QSystemTrayIcon *m_icon = nullptr;
};
