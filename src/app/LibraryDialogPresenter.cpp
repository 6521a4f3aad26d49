#include "app/LibraryDialogPresenter.h"

#include "app/TrayIcon.h"
#include "platform/DesktopPreferences.h"
#include "ui/library/DialogParts.h"
#include "ui/library/HelpView.h"
#include "ui/library/LoadFailureAlert.h"
#include "ui/library/OnboardingView.h"
#include "ui/library/StatisticsView.h"
#include "ui/transfer/ExportView.h"
#include "ui/transfer/ImportView.h"
#include "ui/transfer/TransferDialogs.h"

#include <QDialog>

LibraryDialogPresenter::LibraryDialogPresenter(QWidget &window, ApplicationViewState &viewState, Services services)
    : QObject(&window)
    , m_window(window)
    , m_viewState(viewState)
    , m_services(std::move(services))
{
    connect(&m_viewState, &ApplicationViewState::sheetChanged, this, &LibraryDialogPresenter::present);
    for (const Sheet sheet : {Sheet::Onboarding, Sheet::Help, Sheet::Statistics, Sheet::Import, Sheet::Export}) {
        if (m_viewState.isShown(sheet))
            present(sheet, true);
    }
}

void LibraryDialogPresenter::present(Sheet sheet, bool shown)
{
    QPointer<QDialog> &open = openDialog(sheet);
    if (!shown) {
        if (open)
            open->close();
        return;
    }
    if (open) {
        open->raise();
        open->activateWindow();
        return;
    }
    // A library file set aside is told first (on a first start, before the
    // welcome): a dialog opened now would cover the notice.
    if (QDialog *notice = LoadFailureAlert::openOn(m_window)) {
        // Queued: the notice is hidden only once it has announced its end.
        connect(
            notice, &QDialog::finished, this, [this, sheet] { present(sheet, m_viewState.isShown(sheet)); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }
    m_window.show();
    QDialog *dialog = this->open(sheet);
    open = dialog;
    // Qt announces the end while the dialog is half destroyed and before its
    // pointers clear: forget it first, so that the request cleared below does
    // not reach back into what is left of it.
    connect(dialog, &QObject::destroyed, this, [this, sheet] {
        openDialog(sheet) = nullptr;
        m_viewState.setShown(sheet, false);
    });
}

QPointer<QDialog> &LibraryDialogPresenter::openDialog(Sheet sheet)
{
    return m_open[static_cast<std::size_t>(sheet)];
}

QDialog *LibraryDialogPresenter::open(Sheet sheet)
{
    QWidget *parent = &m_window;
    const auto openSettings = [this, parent] {
        if (m_services.openAccessibilitySettings)
            m_services.openAccessibilitySettings(parent);
    };
    QDialog *dialog = nullptr;
    switch (sheet) {
    case Sheet::Import:
        return showImportDialog(parent, m_services.snippets);
    case Sheet::Export:
        return showExportDialog(parent, m_services.snippets, m_services.readImage);
    case Sheet::Statistics:
        dialog = new StatisticsView(m_services.snippets, parent);
        break;
    case Sheet::Help:
        dialog = new HelpView(
            {m_services.settings, m_services.accessibility, openSettings, TrayIcon::isAvailable()}, parent);
        break;
    case Sheet::Onboarding:
        dialog = new OnboardingView({m_services.accessibility, m_services.requestAccessibility, openSettings,
                                        DesktopPreferences::shared().reduceMotion(), TrayIcon::isAvailable()},
            parent);
        break;
    }
    DialogParts::openWindowModal(dialog);
    return dialog;
}
