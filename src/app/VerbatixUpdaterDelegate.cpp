#include "app/VerbatixUpdaterDelegate.h"

#include "base/Logging.h"

#include <QTimer>

namespace {
VERBATIX_LOGGING_CATEGORY(lcSoftwareUpdate, "SoftwareUpdate")

// The update service's name as it begins each log line.
constexpr auto frameworkName = "Updater";

const char *stepName(LibraryFlush::Step step)
{
    switch (step) {
    case LibraryFlush::Step::Snippets:
        return "saveSnippets";
    case LibraryFlush::Step::Groups:
        return "saveGroups";
    case LibraryFlush::Step::Settings:
        return "saveSettings";
    case LibraryFlush::Step::SnippetVersions:
        return "saveSnippetVersions";
    }
    return "save";
}

} // namespace

VerbatixUpdaterDelegate::VerbatixUpdaterDelegate(
    std::function<void()> stopExpansion, LibraryFlush library, QObject *parent)
    : QObject(parent)
    , m_stopExpansion(std::move(stopExpansion))
    , m_library(std::move(library))
{ }

void VerbatixUpdaterDelegate::willInstallUpdate(const QString &version)
{
    qCInfo(lcSoftwareUpdate, "%s: will install update %s; pausing engine + flushing saves.", frameworkName,
        qUtf8Printable(version));
    QTimer::singleShot(0, this, &VerbatixUpdaterDelegate::flushBeforeRelaunch);
}

void VerbatixUpdaterDelegate::willRelaunchApplication()
{
    qCInfo(lcSoftwareUpdate, "%s: about to relaunch \u2014 final flush.", frameworkName);
    flushBeforeRelaunch();
}

void VerbatixUpdaterDelegate::flushBeforeRelaunch()
{
    m_stopExpansion();
    m_library.run([](LibraryFlush::Step step, const QString &description) {
        qCCritical(lcSoftwareUpdate, "%s pre-relaunch %s failed: %s", frameworkName, stepName(step),
            qUtf8Printable(description));
    });
}
