#pragma once

#include "model/Snippet.h"
#include "model/SnippetVersion.h"

#include <QDialog>

#include <functional>
#include <optional>

class QListView;
class QPushButton;
class QLabel;
class QStackedWidget;
class SnippetStore;
class SnippetVersionStore;
class VersionListModel;

// The sheet over the editor that lists a snippet's saved versions, newest
// first, shows the chosen one beside the current content and, after a
// confirmation, hands it to onRestore and closes. It changes nothing itself.
// The list is read from the version store afresh whenever the library
// changes, so a restore made elsewhere shows at once.
class VersionHistoryView final : public QDialog
{
    Q_OBJECT

public:
    struct Collaborators
    {
        const SnippetVersionStore &versions;
        // Its changes redraw the sheet.
        const SnippetStore &snippets;
        std::function<void(const SnippetVersion &)> onRestore;
        // The moment relative ages are told from.
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    };

    // `snippet`: the snippet as it is now.
    VersionHistoryView(Snippet snippet, Collaborators collaborators, QWidget *parent = nullptr);

    const std::optional<SnippetVersion> &selectedVersion() const { return m_selected; }
    void selectVersion(const std::optional<SnippetVersion> &version);
    // Asks for the confirmation of a restore of the selected version.
    void confirmRestore();

private:
    QWidget *makeHeader();
    QWidget *makeBody();
    QWidget *makeFooter();
    void reload();
    void showDetail();

    // Puts the list's current row on the selection, none when it lists no such version.
    void showSelectionInList();

    Snippet m_snippet;
    Collaborators m_collaborators;
    std::optional<SnippetVersion> m_selected;
    QStackedWidget *m_body = nullptr;
    VersionListModel *m_versions = nullptr;
    // Its rows are drawn by VersionRow from m_versions.
    QListView *m_list = nullptr;
    QStackedWidget *m_detail = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_restore = nullptr;
};
