#pragma once

#include "ui/panels/FloatingPanel.h"

class ClipboardHistoryView;
class ClipboardHistoryViewModel;

// The clipboard history's floating panel: frameless, 400 × 450, 50 pixels
// above the middle of the screen's free area, closed as soon as another
// window takes the focus (its own confirmation dialog aside).
class ClipboardHistoryPanel final : public FloatingPanel
{
    Q_OBJECT

public:
    ClipboardHistoryPanel(ClipboardHistoryViewModel &model, Workspace &workspace, std::chrono::milliseconds focusLimit,
        QWidget *parent = nullptr);

    ClipboardHistoryView &view() const { return *m_view; }

signals:
    // Another window took the focus; the panel is hidden already.
    void lostFocus();

protected:
    void changeEvent(QEvent *event) override;

private:
    ClipboardHistoryView *m_view;
};
