#pragma once

#include <QWidget>

// Stands in for the panel that drops from the tray icon until it is built.
class MenuBarPanelPlaceholder final : public QWidget
{
    Q_OBJECT

public:
    explicit MenuBarPanelPlaceholder(QWidget *parent = nullptr);
};
