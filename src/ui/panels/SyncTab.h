#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class PreferenceSwitch;
class QLabel;
class SettingsStore;
class SyncService;

// The Sync tab: the sync switch with what sync is doing, and the backup of
// the whole library to one file and its restore. The backup work is the
// shell's and goes on when the window closes; this tab only asks for a file,
// confirms a restore and shows a failure.
class SyncTab final : public QWidget
{
    Q_OBJECT

public:
    struct BackupActions
    {
        // Called with none on success, else the sentence to show.
        using Done = std::function<void(std::optional<QString> failure)>;
        std::function<void(const QString &path, Done done)> exportTo;
        std::function<void(const QString &path, Done done)> importFrom;
    };

    struct Collaborators
    {
        SettingsStore &settings;
        // None when this run offers no sync.
        SyncService *sync = nullptr;
        BackupActions backup;
    };

    explicit SyncTab(Collaborators collaborators, QWidget *parent = nullptr);

    // The dialogs while they are up, for tests.
    QFileDialog *fileDialog() const { return m_fileDialog; }
    QMessageBox *messageBox() const { return m_messageBox; }

    static QString syncToggleTitle();
    static QString syncCaption();

private:
    void refresh();
    void exportAllSnippets();
    void importBackup();
    void confirmRestore(const QString &path);
    void showFailure(const std::optional<QString> &failure);
    QFileDialog *makeFileDialog(const QString &name, const QString &title);

    Collaborators m_collaborators;
    PreferenceSwitch *m_syncToggle;
    QLabel *m_status;
    QPointer<QFileDialog> m_fileDialog;
    QPointer<QMessageBox> m_messageBox;
};
