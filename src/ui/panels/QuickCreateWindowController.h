#pragma once

#include "platform/Workspace.h"
#include "ui/panels/QuickCreatePrefill.h"

#include <QObject>

#include <memory>
#include <optional>

class FloatingPanel;
class QuickCreateView;
class QuickSearchPanelDelegate;
class SnippetStore;

// Owns the one Quick Create panel, made on first use and reused: a
// frameless floating panel of 480 × 340, centred on the screen the user
// works on and raised 80 pixels each time it opens. Without a prefill the
// current form comes back with its values; a prefill puts a new form in.
// A link's prefill (external) is dropped while the panel is open, and its
// form is cleared again however the panel closes, so that what another
// program asked for does not linger. The panel closes when the form is
// done or a loop turn after it stops being the active window.
//
// Main thread only.
class QuickCreateWindowController final : public QObject
{
    Q_OBJECT

public:
    struct Collaborators
    {
        SnippetStore &store;
        Workspace &workspace;
        bool reduceTransparency = false;
    };

    static constexpr int raiseAboveCentre = 80;

    explicit QuickCreateWindowController(Collaborators collaborators, QObject *parent = nullptr);
    ~QuickCreateWindowController() override;

    // The instance the menus, the tray and links use.
    static QuickCreateWindowController *shared();
    static void setShared(QuickCreateWindowController *controller);

    void show(const std::optional<QuickCreatePrefill> &prefill = std::nullopt);
    // Closes the panel, handing the focus back; a link's form is cleared.
    void close();

    // None until first shown.
    FloatingPanel *panel() const { return m_panel.get(); }
    QuickCreateView *view() const { return m_view; }
    bool showsExternalPrefill() const { return m_showsExternalPrefill; }

private:
    void makePanel();
    void putForm(const std::optional<QuickCreatePrefill> &prefill);
    void clearExternalForm();

    Collaborators m_collaborators;
    std::unique_ptr<FloatingPanel> m_panel;
    QuickCreateView *m_view = nullptr;
    std::unique_ptr<QuickSearchPanelDelegate> m_closer;
    bool m_showsExternalPrefill = false;
};
