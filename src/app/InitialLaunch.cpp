#include "app/InitialLaunch.h"

#include "base/UserDefaults.h"
#include "expansion/ExpansionEngine.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"

#include <QUuid>

namespace {

const QString hasLaunchedBeforeKey = QStringLiteral("hasLaunchedBefore");
// A generic address of no real person, for the user to replace.
const QString placeholderEmail = QStringLiteral("name@example.com");

Snippet starterSnippet(const QString &abbreviation, const QString &label, const QString &content)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.abbreviation = abbreviation;
    snippet.label = label;
    snippet.content = content;
    snippet.caseSensitivity = CaseSensitivity::Auto;
    snippet.createdAt = snippet.modifiedAt = QDateTime::currentDateTimeUtc();
    return snippet;
}

} // namespace

InitialLaunchPlan InitialLaunchPlan::compute(bool hasLaunchedBefore, bool isExpansionRunning)
{
    return InitialLaunchPlan {
        .shouldRecordLaunch = !hasLaunchedBefore,
        .shouldShowOnboarding = !hasLaunchedBefore,
        .shouldSeedStarterSnippets = !hasLaunchedBefore,
        .shouldStartExpansion = !isExpansionRunning,
    };
}

namespace InitialLaunch {

QCoro::Task<bool> run(Services services)
{
    co_await services.settingsStore.waitUntilHydrated();
    const InitialLaunchPlan plan
        = InitialLaunchPlan::compute(services.defaults.boolValue(hasLaunchedBeforeKey), services.engine.isRunning());
    if (plan.shouldRecordLaunch)
        services.defaults.setValue(hasLaunchedBeforeKey, true);
    // Expansion does not wait for the library: the detector answers from
    // the cache as soon as it is filled.
    if (plan.shouldStartExpansion)
        services.engine.start();
    if (plan.shouldSeedStarterSnippets)
        co_await seedStarterSnippets(services.snippetStore);
    co_return plan.shouldShowOnboarding;
}

QCoro::Task<> seedStarterSnippets(SnippetStore &store)
{
    co_await store.hydrationTask();
    const std::optional<QUuid> &starterGroup = store.starterGroupAddedThisRun();
    for (const Snippet &snippet : store.activeSnippets()) {
        if (!starterGroup || snippet.groupId != starterGroup)
            co_return;
    }
    store.addSnippet(starterSnippet(QStringLiteral(";sig"), QStringLiteral("Email Signature"),
        QStringLiteral("Best regards,\n{{input:Your Name:Name}}")));
    store.addSnippet(starterSnippet(QStringLiteral(";email"), QStringLiteral("Email Address"),
        QStringLiteral("{{input:Email:") + placeholderEmail + QStringLiteral("}}")));
}

} // namespace InitialLaunch
