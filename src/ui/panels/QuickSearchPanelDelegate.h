#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

// Watches the Quick Search panel: it closes a loop turn after it stops being
// the active window (the user clicked elsewhere), unless it is active again
// by then, and the query is reset a loop turn after every close.
class QuickSearchPanelDelegate final : public QObject
{
    Q_OBJECT

public:
    QuickSearchPanelDelegate(QWidget &panel, std::function<void()> resetQuery, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_panel;
    QTimer m_pendingClose;
    QTimer m_pendingReset;
};
