#pragma once

#include "app/ApplicationViewState.h"
#include "app/LifecycleCoordinator.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class ActivationPolicy;
class ApplicationServices;
class LoginItem;
class ShellWindows;
class Updater;
class UserDefaults;

// Hands the application's events to the lifecycle coordinator: the launch,
// activation, windows opening and closing, later starts with their links,
// and termination. Lives on the main thread for the life of the program.
class ApplicationLifecycle final : public QObject
{
    Q_OBJECT

public:
    struct Collaborators
    {
        ApplicationServices &services;
        ShellWindows &windows;
        ActivationPolicy &activationPolicy;
        Updater &updater;
        LoginItem &loginItem;
        UserDefaults &defaults;
    };

    // Receives the "verbatix:" links of one start, in the order given.
    using URLHandler = std::function<void(const QList<QUrl> &)>;

    explicit ApplicationLifecycle(Collaborators collaborators, QObject *parent = nullptr);
    ~ApplicationLifecycle() override;

    LifecycleCoordinator &coordinator() { return *m_coordinator; }
    ApplicationViewState &viewState() { return m_viewState; }

    // Until the link handler is set, links are logged (never their text) and dropped.
    void setURLHandler(URLHandler handler) { m_openURLs = std::move(handler); }

    // Starts the lifecycle, watches the windows and starts the updater,
    // except under the test harness (VERBATIX_TEST_HARNESS).
    void applicationDidFinishLaunching();
    // The arguments of this start or of a later one: its links, up to
    // maxLinksPerStart, go to the link handler; the arguments after them are
    // logged as dropped. A start without links reopens the main window.
    void openArguments(const QStringList &arguments);
    // Each link may open a panel or run a snippet: no start gets more.
    static constexpr qsizetype maxLinksPerStart = 32;
    // Each time a main window is shown: the activation policy, and once per
    // run the first-launch work.
    void mainWindowShown();

private:
    void installWindowObservers();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void updateActivationPolicy();
    void reopen();
    static QCoro::Task<> runLaunchTask(QPointer<ApplicationLifecycle> self);

    Collaborators m_collaborators;
    std::unique_ptr<LifecycleCoordinator> m_coordinator;
    ApplicationViewState m_viewState;
    URLHandler m_openURLs;
};
