#include "ui/panels/UpdateViews.h"

#include "platform/Updater.h"
#include "ui/panels/PreferenceControls.h"
#include "ui/panels/UpdateViewModels.h"

#include <QCoreApplication>
#include <QMenu>
#include <QSignalBlocker>
#include <QVBoxLayout>

UpdateSettingsView::UpdateSettingsView(QWidget *parent)
    : QWidget(parent)
{
    auto *form = new PreferenceForm(QStringLiteral("updates-tab"));
    QVBoxLayout *updates = form->addSection(tr("Updates"), QStringLiteral("updates-settings"));
    m_checks = new QCheckBox(tr("Automatically check for updates"));
    m_checks->setObjectName(QStringLiteral("updates-check-automatically"));
    m_downloads = new QCheckBox(tr("Automatically download updates"));
    m_downloads->setObjectName(QStringLiteral("updates-download-automatically"));
    updates->addWidget(m_checks);
    updates->addWidget(m_downloads);
    form->finish(this);

    connect(m_checks, &QCheckBox::toggled, this, [this](bool on) {
        if (m_model)
            m_model->setChecksAutomatically(on);
    });
    connect(m_downloads, &QCheckBox::toggled, this, [this](bool on) {
        if (m_model)
            m_model->setDownloadsAutomatically(on);
    });
}

UpdateSettingsView::~UpdateSettingsView() = default;

void UpdateSettingsView::setViewModel(std::unique_ptr<UpdateSettingsViewModel> model)
{
    m_model = std::move(model);
    const QSignalBlocker checks(m_checks);
    const QSignalBlocker downloads(m_downloads);
    m_checks->setChecked(m_model->checksAutomatically());
    m_downloads->setChecked(m_model->downloadsAutomatically());
}

namespace CheckForUpdatesView {

QAction *addTo(QMenu &menu, Updater &updater)
{
    QAction *check = menu.addAction(QCoreApplication::translate("CheckForUpdatesView", "Check for Updates\u2026"));
    check->setObjectName(QStringLiteral("menu-check-for-updates"));
    auto *model = new CheckForUpdatesViewModel(updater, check);
    check->setEnabled(model->canStartCheck());
    QObject::connect(model, &CheckForUpdatesViewModel::canStartCheckChanged, check, &QAction::setEnabled);
    QObject::connect(check, &QAction::triggered, &updater, [&updater] { updater.checkForUpdates(); });
    menu.addSeparator();
    return check;
}

} // namespace CheckForUpdatesView
