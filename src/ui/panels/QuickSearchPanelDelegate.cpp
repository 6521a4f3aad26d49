#include "ui/panels/QuickSearchPanelDelegate.h"

#include <QEvent>
#include <QWidget>

QuickSearchPanelDelegate::QuickSearchPanelDelegate(QWidget &panel, std::function<void()> resetQuery, QObject *parent)
    : QObject(parent)
    , m_panel(panel)
{
    for (QTimer *timer : {&m_pendingClose, &m_pendingReset}) {
        timer->setSingleShot(true);
        timer->setInterval(0);
    }
    connect(&m_pendingClose, &QTimer::timeout, this, [this] { m_panel.hide(); });
    connect(&m_pendingReset, &QTimer::timeout, this, std::move(resetQuery));
    m_panel.installEventFilter(this);
}

bool QuickSearchPanelDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_panel) {
        // A restart stands for cancelling the pending turn and scheduling anew.
        if (event->type() == QEvent::WindowDeactivate)
            m_pendingClose.start();
        // The focus taken and given back within a turn, as the window
        // manager settles the panel it has just mapped, keeps it open.
        else if (event->type() == QEvent::WindowActivate)
            m_pendingClose.stop();
        else if (event->type() == QEvent::Hide)
            m_pendingReset.start();
    }
    return QObject::eventFilter(watched, event);
}
