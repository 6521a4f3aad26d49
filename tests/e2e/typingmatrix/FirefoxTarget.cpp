#include "FirefoxTarget.h"

#include <QFile>
#include <QUrl>

namespace TypingMatrix {

namespace {

// No first-run, welcome or what's-new page, no default-browser question, no
// session restore, and nothing fetched from the network (updates, telemetry,
// safe-browsing lists, add-on and search-region lookups, captive-portal and
// connectivity checks): the window shows the page alone.
const char *const offlineProfilePreferences = R"(
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("startup.homepage_welcome_url", "");
user_pref("startup.homepage_welcome_url.additional", "");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.firstrunSkipsHomepage", true);
user_pref("trailhead.firstrun.didSeeAboutWelcome", true);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("toolkit.startup.max_resumed_crashes", -1);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("toolkit.telemetry.enabled", false);
user_pref("app.update.auto", false);
user_pref("app.update.enabled", false);
user_pref("app.normandy.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("browser.region.network.url", "");
user_pref("browser.search.geoSpecificDefaults", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("network.dns.disablePrefetch", true);
user_pref("network.prefetch-next", false);
user_pref("media.gmp-manager.url", "");
)";

} // namespace

FirefoxTarget::FirefoxTarget(
    const DesktopSession &session, ApplicationServices &services, Typist &typist, TargetKind kind)
    : FirefoxTarget(session, services, typist,
        kind == TargetKind::FirefoxContentEditable ? QStringLiteral(VERBATIX_FIREFOX_CONTENTEDITABLE_PAGE)
                                                   : QStringLiteral(VERBATIX_FIREFOX_TEXTAREA_PAGE),
        // Each page's title names its window; neither title holds the other.
        kind == TargetKind::FirefoxContentEditable ? QStringLiteral("matrix-contenteditable-firefox")
                                                   : QStringLiteral("matrix-firefox"))
{
    m_kind = kind;
}

QString FirefoxTarget::richTextPage()
{
    return QStringLiteral(VERBATIX_FIREFOX_RICH_TEXT_PAGE);
}

FirefoxTarget::FirefoxTarget(const DesktopSession &session, ApplicationServices &services, Typist &typist,
    const QString &page, const QString &title)
    : CopiedFieldTarget(session, services, typist)
{
    m_name = QStringLiteral("firefox-esr");
    QFile preferences(m_profile.filePath(QStringLiteral("user.js")));
    if (!m_profile.isValid() || !preferences.open(QIODevice::WriteOnly)
        || preferences.write(offlineProfilePreferences) < 0 || !preferences.flush())
        return;
    start(QStringLiteral("firefox-esr"),
        {QStringLiteral("--no-remote"), QStringLiteral("--new-instance"), QStringLiteral("--profile"), m_profile.path(),
            QUrl::fromLocalFile(page).toString()},
        title);
}

bool FirefoxTarget::copyTheField()
{
    if (!focus())
        return false;
    m_typist.press(QStringLiteral("ctrl+a"));
    m_typist.press(QStringLiteral("ctrl+c"));
    return true;
}

} // namespace TypingMatrix
