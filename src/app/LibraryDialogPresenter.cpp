#include "app/LibraryDialogPresenter.h"

#include "ui/library/DialogParts.h"
#include "ui/library/HelpView.h"
#include "ui/library/OnboardingView.h"
#include "ui/library/StatisticsView.h"

#include <QApplication>

LibraryDialogPresenter::LibraryDialogPresenter(QWidget &window, ApplicationViewState &viewState, Services services)
    : QObject(&window)
    , m_window(window)
    , m_viewState(viewState)
    , m_services(std::move(services))
{
    connect(&m_viewState, &ApplicationViewState::sheetChanged, this, &LibraryDialogPresenter::present);
    for (const Sheet sheet : {Sheet::Onboarding, Sheet::Help, Sheet::Statistics}) {
        if (m_viewState.isShown(sheet))
            present(sheet, true);
    }
}

void LibraryDialogPresenter::present(Sheet sheet, bool shown)
{
    QPointer<QDialog> &open = m_open[static_cast<std::size_t>(sheet)];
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
    QDialog *dialog = make(sheet);
    if (!dialog)
        return;
    open = dialog;
    connect(dialog, &QDialog::finished, this, [this, sheet] { m_viewState.setShown(sheet, false); });
    m_window.show();
    DialogParts::openWindowModal(dialog);
}

QDialog *LibraryDialogPresenter::make(Sheet sheet)
{
    QWidget *parent = &m_window;
    const auto openSettings = [this, parent] {
        if (m_services.openAccessibilitySettings)
            m_services.openAccessibilitySettings(parent);
    };
    switch (sheet) {
    case Sheet::Statistics:
        return new StatisticsView(m_services.snippets, parent);
    case Sheet::Help:
        return new HelpView({m_services.settings, m_services.accessibility, openSettings}, parent);
    case Sheet::Onboarding:
        // Desktops that turn animations off ask for less motion.
        return new OnboardingView({m_services.accessibility, m_services.requestAccessibility, openSettings,
                                      !QApplication::isEffectEnabled(Qt::UI_General)},
            parent);
    case Sheet::Import:
    case Sheet::Export:
        break;
    }
    return nullptr;
}
