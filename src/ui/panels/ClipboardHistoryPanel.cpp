#include "ui/panels/ClipboardHistoryPanel.h"

#include "ui/panels/ClipboardHistoryView.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int raiseAboveCentre = 50;
} // namespace

ClipboardHistoryPanel::ClipboardHistoryPanel(
    ClipboardHistoryViewModel &model, Workspace &workspace, std::chrono::milliseconds focusLimit, QWidget *parent)
    : FloatingPanel(workspace, focusLimit, parent)
    , m_view(new ClipboardHistoryView(
          model, [] { return QDateTime::currentDateTime(); }, this))
{
    setObjectName(QStringLiteral("clipboard-history-panel"));
    setWindowTitle(QStringLiteral("Clipboard History"));
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFixedSize(m_view->size());
    setRaiseAboveCentre(raiseAboveCentre);
}

void ClipboardHistoryPanel::changeEvent(QEvent *event)
{
    FloatingPanel::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || isActiveWindow())
        return;
    // Looked at on the next turn, when the new active window is known: the
    // panel's own dialogs keep it open.
    QTimer::singleShot(0, this, [this] {
        QWidget *active = QApplication::activeWindow();
        if (!isVisible() || isActiveWindow() || (active && isAncestorOf(active)))
            return;
        hide();
        emit lostFocus();
    });
}
