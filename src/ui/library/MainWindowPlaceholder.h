#pragma once

#include <QMainWindow>

// Stands in for the library window until it is built: the window the shell
// shows, finds by its name "main" and brings back when the program is
// started again.
class MainWindowPlaceholder final : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindowPlaceholder(QWidget *parent = nullptr);
};
