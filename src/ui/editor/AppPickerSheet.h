#pragma once

#include "model/AppIdentifier.h"

#include <QDialog>
#include <QThreadPool>

#include <chrono>

class AppPickerListModel;
class QLineEdit;
class QListView;
class QTimer;
class Workspace;
struct PickerApplication;

// The sheet in which the user picks the applications of a snippet's filter:
// the running and installed applications with icon, name and id, narrowed
// by a search. A click on a row adds the application to the list or takes
// it out at once; "Done" closes the sheet. The list stays with its owner:
// the sheet starts from the one it is given, reports each change by
// selectedAppsEdited(), and follows setSelectedApps().
class AppPickerSheet final : public QDialog
{
    Q_OBJECT

public:
    struct Collaborators
    {
        // Read when the sheet opens; the installed applications are read in
        // the background.
        Workspace &workspace;
        // How long the search waits after the last keystroke.
        std::chrono::milliseconds searchDelay {100};
    };

    AppPickerSheet(QList<AppIdentifier> selectedApps, Collaborators collaborators, QWidget *parent = nullptr);
    ~AppPickerSheet() override;

    const QList<AppIdentifier> &selectedApps() const { return m_selectedApps; }
    void setSelectedApps(QList<AppIdentifier> selectedApps);

    // Adds the application shown in that row, or takes it out.
    void toggle(const PickerApplication &application);
    // The rows shown now.
    const AppPickerListModel &rows() const { return *m_rows; }
    bool isScanning() const { return m_scanning; }

signals:
    void selectedAppsEdited(const QList<AppIdentifier> &selectedApps);
    // The scan's result is shown.
    void scanned();

private:
    void startScan();
    void showScan(QList<PickerApplication> applications);
    void filter();

    Collaborators m_collaborators;
    QList<AppIdentifier> m_selectedApps;
    QList<PickerApplication> m_available;
    bool m_scanning = false;
    AppPickerListModel *m_rows;
    QLineEdit *m_search;
    QListView *m_list;
    QTimer *m_searchTimer;
    // Its own pool, waited for on destruction, so that no scan outlives the
    // sheet that asked for it.
    QThreadPool m_scanPool;
};
