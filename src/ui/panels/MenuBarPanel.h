#pragma once

#include "model/Snippet.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/FocusHandBack.h"
#include "ui/panels/MenuBarCommands.h"

#include <QCoro/QCoroTask>

#include <QElapsedTimer>

#include <functional>
#include <memory>

class AccessibilityService;
class MenuBarListModel;
class MenuBarStatusSource;
class MenuBarView;
class QScreen;
class QuickSearchPanelDelegate;
class SnippetStore;

// The panel that drops from the tray icon: MenuBarView over the live state
// of the engine, the grant, the keyboard monitor and the settings. A click
// on the icon opens it under the icon (above it when the icon sits low on
// the screen), inside the screen's free area, or centred at the top when
// the tray tells no icon position; Escape, a second click or a click
// elsewhere closes it; a command leaves it open. The panel has the
// keyboard, so a chosen snippet first closes it and gives the focus back to
// the window it opened over (as Quick Search does) before the engine expands
// or copies it; when that window does not come back in time, the snippet is
// copied.
class MenuBarPanel final : public FloatingPanel
{
    Q_OBJECT

public:
    using ActivateSnippet = std::function<QCoro::Task<>(Snippet)>;

    struct Collaborators
    {
        SnippetStore &store;
        MenuBarStatusSource &status;
        AccessibilityService &accessibility;
        Workspace &workspace;
        MenuBarCommands::Actions actions;
        ActivateSnippet activateSnippet;
        bool reduceTransparency = false;
        FocusHandBack::Timing handBack {};
        // Takes a chosen snippet whose window did not come back while keys
        // could be sent to it: copied, with a notice. None drops it.
        ActivateSnippet copySnippet {};
    };

    explicit MenuBarPanel(Collaborators collaborators, QWidget *parent = nullptr);
    ~MenuBarPanel() override;

    // Opens the panel by the icon, or closes it when open (or when the click
    // on the icon is what just closed it).
    void toggle(const QRect &iconGeometry);

    MenuBarView &view() const { return *m_view; }
    MenuBarListModel &model() const { return *m_model; }

    // Where a panel of `size` goes for an icon at `icon` (empty: unknown)
    // on a screen whose free area is `available`.
    static QPoint position(const QSize &size, const QRect &icon, const QRect &available);

private:
    // Dismiss hands the focus back to the window the panel opened over.
    enum class Closing { Hide, Dismiss };
    // The screen of the tray icon; the primary one when the tray tells none.
    QScreen *iconScreen() const;
    void closePanel(Closing closing);
    QCoro::Task<> activate(Snippet snippet);

    Collaborators m_collaborators;
    std::unique_ptr<MenuBarListModel> m_model;
    MenuBarView *m_view;
    std::unique_ptr<QuickSearchPanelDelegate> m_closer;
    std::optional<RunningApplication> m_cameFrom;
    QRect m_iconGeometry;
    // Since the panel last closed, to tell the icon click that closed it.
    QElapsedTimer m_sinceClosed;
    bool m_isClosingOnPurpose = false;
};
