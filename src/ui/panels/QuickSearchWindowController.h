#pragma once

#include "platform/Workspace.h"
#include "ui/panels/FocusHandBack.h"
#include "ui/panels/QuickSearchPanelDelegate.h"
#include "ui/panels/QuickSearchViewModel.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class FloatingPanel;
class QuickSearchView;

// Owns the Quick Search panel, which opens over whatever application the user
// works in and, once a snippet is chosen, gets out of the way so that the
// snippet lands there: it closes, asks for that application to be active
// again and waits until the window manager reports it so and the
// accessibility bus has followed (FocusHandBack); a snippet whose
// application did not come back in time is copied instead.
//
// Main thread only.
class QuickSearchWindowController final : public QObject
{
    Q_OBJECT

public:
    using HandBack = FocusHandBack::Timing;
    struct Collaborators
    {
        SnippetStore &store;
        AccessibilityService &accessibility;
        Workspace &workspace;
        QuickSearchViewModel::ActivateSnippet activateSnippet;
        std::chrono::milliseconds debounce {75};
        HandBack handBack {};
        QuickSearchViewModel::ActivateSnippet copySnippet {};
    };

    static constexpr int raiseAboveCentre = 100;

    explicit QuickSearchWindowController(Collaborators collaborators, QObject *parent = nullptr);
    ~QuickSearchWindowController() override;

    // Opens the panel on the empty query, remembering the frontmost
    // application, or only brings an open panel forward (keeping its query).
    void show();
    // Closes the panel and re-activates the remembered application; whether
    // it became frontmost again in time. False at once when none was
    // remembered or it has gone.
    QCoro::Task<bool> prepareForInsertion();

    QuickSearchViewModel &viewModel() { return m_viewModel; }
    // Built on the first show; none before.
    FloatingPanel *panel() const { return m_panel.get(); }
    QuickSearchView *view() const { return m_view; }
    const std::optional<RunningApplication> &originatingApp() const { return m_originatingApp; }

    // The panel always opens on the empty query and the first row.
    void resetQuery();

private:
    void makePanel();

    Collaborators m_collaborators;
    QuickSearchViewModel m_viewModel;
    std::unique_ptr<FloatingPanel> m_panel;
    QuickSearchView *m_view = nullptr;
    std::optional<RunningApplication> m_originatingApp;
    std::unique_ptr<QuickSearchPanelDelegate> m_delegate;
};
