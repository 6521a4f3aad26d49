#include "app/ApplicationLifecycle.h"

#include "app/ApplicationServices.h"
#include "app/DebugLogging.h"
#include "app/InitialLaunch.h"
#include "app/LastChanceFlush.h"
#include "app/LifecycleLogging.h"
#include "app/ShellWindows.h"
#include "base/UserDefaults.h"
#include "expansion/AccessibilityService.h"
#include "platform/Updater.h"
#include "storage/SettingsStore.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

ApplicationLifecycle::ApplicationLifecycle(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_collaborators(collaborators)
    , m_coordinator(LifecycleCoordinator::live({collaborators.services, collaborators.loginItem}))
{
    const auto flush = [this] {
        m_coordinator->flushOnTermination();
        if (!m_collaborators.defaults.sync())
            qCWarning(lcLifecycle) << "the user defaults could not be written";
    };
    // The process ends after this flush: no thread may keep it waiting on
    // the keyring (a logout's flush below may be followed by more work).
    LastChanceFlush::arm([this, flush] {
        flush();
        m_collaborators.services.abandonKeyringCalls();
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &LastChanceFlush::runOnce);
    // A logout asks to save before the session ends; it may be cancelled,
    // and the quit then flushes again.
    connect(qApp, &QGuiApplication::commitDataRequest, this, flush);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_coordinator->handleDidBecomeActive();
    });
    SettingsStore &settings = m_collaborators.services.settingsStore();
    followDebugLoggingSetting(settings);
    connect(&settings, &SettingsStore::settingsChanged, this,
        [this, &settings, showInDock = settings.settings().showInDock]() mutable {
            if (settings.settings().showInDock == showInDock)
                return;
            showInDock = settings.settings().showInDock;
            updateActivationPolicy();
        });
}

ApplicationLifecycle::~ApplicationLifecycle()
{
    LastChanceFlush::arm(nullptr);
    qApp->removeEventFilter(this);
}

void ApplicationLifecycle::applicationDidFinishLaunching()
{
    m_coordinator->startLifecycle();
    installWindowObservers();
    if (!qEnvironmentVariableIsSet("VERBATIX_TEST_HARNESS"))
        m_collaborators.updater.start();
}

void ApplicationLifecycle::installWindowObservers()
{
    qApp->installEventFilter(this);
}

bool ApplicationLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType() || !static_cast<QWidget *>(watched)->isWindow())
        return false;
    switch (event->type()) {
    case QEvent::WindowActivate:
        updateActivationPolicy();
        break;
    case QEvent::Close:
    case QEvent::Hide:
        // Once the window is gone, on a later turn of the event loop.
        QTimer::singleShot(0, this, &ApplicationLifecycle::updateActivationPolicy);
        break;
    default:
        break;
    }
    return false;
}

void ApplicationLifecycle::updateActivationPolicy()
{
    LifecycleCoordinator::updateActivationPolicy(
        m_collaborators.services.settingsStore().settings(), m_collaborators.activationPolicy);
}

void ApplicationLifecycle::openArguments(const QStringList &arguments)
{
    QList<QUrl> links;
    qsizetype read = 0;
    for (; read < arguments.size() && links.size() < maxLinksPerStart; ++read) {
        const QUrl url(arguments.at(read));
        if (url.scheme() == QLatin1StringView("verbatix"))
            links.append(url);
    }
    if (links.size() < read)
        qCInfo(lcLifecycle) << "ignored" << read - links.size() << "arguments that are no verbatix: link";
    if (read < arguments.size())
        qCWarning(lcLifecycle) << "dropped" << arguments.size() - read << "arguments after the first"
                               << maxLinksPerStart << "verbatix: links of one start";
    if (links.isEmpty()) {
        reopen();
    } else if (m_openURLs) {
        m_openURLs(links);
    } else {
        qCInfo(lcLifecycle) << "dropped" << links.size() << "verbatix: links: no link handler";
    }
}

void ApplicationLifecycle::reopen()
{
    // Starting the program again stands for a click on its Dock icon.
    if (LifecycleCoordinator::showMainWindow(false))
        m_collaborators.windows.showMainWindow();
}

void ApplicationLifecycle::mainWindowShown()
{
    // Waited for by a connection, not inside the task: a program told to
    // quit while it starts would leave a task waiting for the settings
    // unfinished, and its frames never freed.
    SettingsStore &settings = m_collaborators.services.settingsStore();
    if (!settings.isHydrated()) {
        connect(&settings, &SettingsStore::hydrated, this, &ApplicationLifecycle::mainWindowShown,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }
    const QPointer<ApplicationLifecycle> self(this);
    runLaunchTask(self);
}

QCoro::Task<> ApplicationLifecycle::runLaunchTask(QPointer<ApplicationLifecycle> self)
{
    self->updateActivationPolicy();
    if (self->m_viewState.didCompleteInitialLaunch)
        co_return;
    self->m_viewState.didCompleteInitialLaunch = true;

    // A grant that arrives now needs no relaunch: the coordinator starts the
    // monitors and expansion live, and focus tracking follows at once.
    ApplicationServices &services = self->m_collaborators.services;
    const InitialLaunch::Services launch {
        services.snippetStore(), services.settingsStore(), services.engine(), self->m_collaborators.defaults};
    QCoro::Task<bool> launching = InitialLaunch::run(launch);
    const bool onboardingDue = co_await std::move(launching);
    qCInfo(lcLifecycle) << "launch task finished";
    if (!self)
        co_return;
    if (onboardingDue)
        self->m_viewState.setShown(ApplicationViewState::Sheet::Onboarding, true);
}
