#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QMenu;
class Updater;
class UpdateSettingsViewModel;

// The Updates tab: the updater's two automatic settings as switches.
class UpdateSettingsView final : public QWidget
{
    Q_OBJECT

public:
    explicit UpdateSettingsView(QWidget *parent = nullptr);
    ~UpdateSettingsView() override;

    // Shows and edits `model`'s settings from now on; the view keeps it.
    void setViewModel(std::unique_ptr<UpdateSettingsViewModel> model);

private:
    std::unique_ptr<UpdateSettingsViewModel> m_model;
    QCheckBox *m_checks;
    QCheckBox *m_downloads;
};

namespace CheckForUpdatesView {

// Adds "Check for Updates…" to `menu`, usable while the updater allows a
// check, followed by a separator.
QAction *addTo(QMenu &menu, Updater &updater);

} // namespace CheckForUpdatesView
