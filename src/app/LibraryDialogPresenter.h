#pragma once

#include "app/ApplicationViewState.h"
#include "transfer/ExportService.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>

class AccessibilityService;
class QDialog;
class QWidget;
class SettingsStore;
class SnippetStore;

// Opens the welcome, help, statistics, import and export dialogs on a main window whenever
// the program-wide view state asks for them, and clears the request when the
// dialog closes. A request made before the window existed is shown as soon
// as the presenter is made. Every presentation is a fresh dialog.
class LibraryDialogPresenter final : public QObject
{
public:
    struct Services
    {
        SnippetStore &snippets;
        SettingsStore &settings;
        AccessibilityService &accessibility;
        std::function<void()> requestAccessibility;
        std::function<void(QWidget *parent)> openAccessibilitySettings;
        ExportService::ImageReader readImage;
    };

    LibraryDialogPresenter(QWidget &window, ApplicationViewState &viewState, Services services);

private:
    using Sheet = ApplicationViewState::Sheet;

    void present(Sheet sheet, bool shown);
    QDialog *open(Sheet sheet);
    QPointer<QDialog> &openDialog(Sheet sheet);

    QWidget &m_window;
    ApplicationViewState &m_viewState;
    Services m_services;
    std::array<QPointer<QDialog>, 5> m_open;
};
