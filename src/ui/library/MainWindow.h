#pragma once

#include "model/Snippet.h"
#include "ui/library/AccessibilityPermissionBanner.h"

#include <QMainWindow>

#include <chrono>
#include <functional>
#include <optional>

class AccessibilityService;
class QAction;
class QToolBar;
class RevealSlot;
class Sidebar;
class SnippetDetailView;
class SnippetList;
class SnippetListViewModel;
class SnippetStore;
struct SnippetStoreError;
class UndoToastManager;
class UndoToastView;

// Where the user browses and manages the library: the sidebar, the snippet
// list and the detail column, with New Snippet and Statistics in the toolbar,
// an undo notice after a snippet is created or deleted, a "Save Error"
// alert, and the accessibility banner across the top while the grant is
// missing. Each window has its own view model and its own single selected
// snippet, on which the Duplicate and Delete commands act. Closing the
// window deletes it.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    // Builds the editor of the selected snippet: its delete and copy commands
    // call back into the window. The editor's own actions (QWidget::actions())
    // stand in the window's toolbar while it is shown.
    using EditorFactory = std::function<QWidget *(
        const Snippet &, std::function<void()> onDelete, std::function<void()> onCopy, QWidget *parent)>;

    struct Collaborators
    {
        SnippetStore &store;
        AccessibilityService &accessibility;
        AccessibilityPermissionBanner::Actions bannerActions;
        // The editor for the detail column; none shows the snippet read-only.
        EditorFactory makeEditor {};
        // The statistics and import windows; none leaves the command idle.
        std::function<void(QWidget *parent)> showStatistics {};
        std::function<void(QWidget *parent)> showImport {};
        bool reduceTransparency = false;
        // Parts of the window come and go at once instead of animated.
        bool reduceMotion = false;
        std::chrono::milliseconds searchDebounce {120};
        std::chrono::milliseconds toastLifetime {5000};
    };

    explicit MainWindow(Collaborators collaborators, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The snippet a link asked for, taken by the next main window shown.
    static std::optional<QUuid> pendingSnippetSelectionId;

    SnippetListViewModel &viewModel() const { return *m_viewModel; }
    UndoToastManager &undoToastManager() const { return *m_toasts; }
    const std::optional<Snippet> &selectedSnippet() const { return m_selectedSnippet; }
    QAction *newSnippetAction() const { return m_newSnippet; }
    QAction *statisticsAction() const { return m_statistics; }

    // The editor comes from a layer above the window's; set once it is wired.
    void setEditorFactory(EditorFactory makeEditor);
    QWidget *editor() const { return m_editor; }
    void setSelectedSnippet(const std::optional<Snippet> &snippet);
    void createSnippetInGroup(const QUuid &groupId);
    void didCreateSnippet(const Snippet &snippet);
    void deleteSnippet(const Snippet &snippet);
    void copySnippet(const Snippet &snippet);
    void duplicateSelectedSnippet();
    void deleteSelectedSnippet();
    // The handler of a link's notification: {"snippetId": QUuid}.
    void selectSnippet(const QVariant &payload);
    void applyPendingSnippetSelection();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildToolbar();
    void showEditorActions(bool shown);
    void showDetail();
    void showBanner();
    void revealBanner(qreal fraction);
    void showToast();
    void placeToast();
    void showSaveError(const SnippetStoreError &error);

    Collaborators m_collaborators;
    SnippetListViewModel *m_viewModel;
    UndoToastManager *m_toasts;
    std::optional<Snippet> m_selectedSnippet;
    Sidebar *m_sidebar = nullptr;
    SnippetList *m_list = nullptr;
    QWidget *m_detailColumn = nullptr;
    QWidget *m_editor = nullptr;
    SnippetDetailView *m_readOnlyDetail = nullptr;
    RevealSlot *m_bannerSlot = nullptr;
    // The banner while the grant is missing; one that is leaving is no longer it.
    AccessibilityPermissionBanner *m_banner = nullptr;
    // Fades the notice with its shadow, which needs room around the notice.
    QWidget *m_toastHost = nullptr;
    UndoToastView *m_toastView = nullptr;
    // How far the notice still lies below its place, from 0 to 1.
    qreal m_toastLowering = 0;
    QToolBar *m_toolbar = nullptr;
    QAction *m_newSnippet = nullptr;
    QAction *m_statistics = nullptr;
    bool m_showingSaveError = false;
};
