#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class FillInViewModel;
class FloatingPanel;
class FillInWindow;
class Workspace;

// Shows the fill-in panel while the view model has a request open and hides
// it afterwards, handing the focus back to the window the user was typing
// in; once that window is active again the view model says panelClosed(),
// which the engine waits for before it inserts. It acts on the state the
// view model has a short delay after the first change it sees, so a request
// that opens and ends within the delay never shows the panel. Closing the
// panel cancels the request; the focus going to another application does
// not. Main thread only.
class FillInWindowController final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultDelay {30};
    static constexpr int panelWidth = 550;
    static constexpr int panelHeight = 400;

    FillInWindowController(FillInViewModel &viewModel, Workspace &workspace,
        std::chrono::milliseconds delay = defaultDelay, QObject *parent = nullptr);
    ~FillInWindowController() override;

    // Built on the first show and reused; none before.
    FloatingPanel *panel() const { return m_panel.get(); }
    FillInWindow *window() const { return m_window; }

    void cancelIfPresented();

private:
    void act();
    void showPanel();

    FillInViewModel &m_viewModel;
    Workspace &m_workspace;
    QTimer m_delay;
    std::unique_ptr<FloatingPanel> m_panel;
    FillInWindow *m_window = nullptr;
};
