#pragma once

#include "platform/Workspace.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ClipboardHistoryPanel;
class ClipboardHistoryService;
class ClipboardHistoryViewModel;

// Owns the one clipboard history panel, builds it on first use and shows it.
// A chosen entry goes to the clipboard, the panel closes and hands the focus
// back to the window that was active when it opened; once that window is
// active again the pick is pasted there as any insertion is. When it does not
// come back within the focus limit, counted from the panel's close, or the
// insertion finds the keyboard elsewhere, no key is sent, the text stays on
// the clipboard and copiedInstead() tells the user so.
class ClipboardHistoryWindowController final : public QObject
{
    Q_OBJECT

public:
    // How long the window the panel came from may take to be active again;
    // a busy desktop takes longer than a quiet one.
    static constexpr std::chrono::milliseconds defaultFocusLimit {1500};
    // Pastes the pick, on the clipboard already, into the window it was made
    // for; false where it was left on the clipboard instead.
    using PastePick = std::function<QCoro::Task<bool>(QString text, quint64 window)>;

    ClipboardHistoryWindowController(ClipboardHistoryService &service, Workspace &workspace, PastePick pastePick,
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
    // A chosen text was not pasted because its window did not come back, or
    // the keyboard went elsewhere; it is on the clipboard.
    void copiedInstead();

private:
    void makePanel();
    void pasteWhenBack();
    QCoro::Task<> pasteInto(QString text, quint64 window);

    ClipboardHistoryService &m_service;
    Workspace &m_workspace;
    PastePick m_pastePick;
    std::chrono::milliseconds m_focusLimit;
    std::unique_ptr<ClipboardHistoryViewModel> m_model;
    std::unique_ptr<ClipboardHistoryPanel> m_panel;
    std::optional<RunningApplication> m_cameFrom;
    bool m_pastePending = false;
};
