#pragma once

#include "platform/Workspace.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class ClipboardHistoryPanel;
class ClipboardHistoryService;
class ClipboardHistoryViewModel;

// Owns the one clipboard history panel, builds it on first use and shows it.
// A chosen entry goes to the clipboard, the panel closes and hands the focus
// back to the window that was active when it opened; once that window is
// active again the paste chord follows. When it does not come back within the
// focus limit, counted from the panel's close, no key is sent, the text stays
// on the clipboard and copiedInstead() tells the user so.
class ClipboardHistoryWindowController final : public QObject
{
    Q_OBJECT

public:
    // How long the window the panel came from may take to be active again;
    // a busy desktop takes longer than a quiet one.
    static constexpr std::chrono::milliseconds defaultFocusLimit {1500};

    ClipboardHistoryWindowController(ClipboardHistoryService &service, Workspace &workspace,
        std::chrono::milliseconds focusLimit = defaultFocusLimit, QObject *parent = nullptr);
    ~ClipboardHistoryWindowController() override;

    // The instance the tray menu and the "clipboard" links use.
    static ClipboardHistoryWindowController *shared();
    static void setShared(ClipboardHistoryWindowController *controller);

    void showPanel();
    // None until first shown.
    ClipboardHistoryPanel *panel() const { return m_panel.get(); }
    ClipboardHistoryViewModel &viewModel() const { return *m_model; }

signals:
    // A chosen text was not pasted because its window did not come back; it
    // is on the clipboard.
    void copiedInstead();

private:
    void makePanel();
    void pasteWhenBack();

    ClipboardHistoryService &m_service;
    Workspace &m_workspace;
    std::chrono::milliseconds m_focusLimit;
    std::unique_ptr<ClipboardHistoryViewModel> m_model;
    std::unique_ptr<ClipboardHistoryPanel> m_panel;
    std::optional<RunningApplication> m_cameFrom;
    bool m_pastePending = false;
};
