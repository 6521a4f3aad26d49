#include "FirefoxTarget.h"

#include "testsupport/EventLoopWait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QUrl>

#include <X11/Xlib.h>

#include <memory>

namespace TypingMatrix {

using namespace std::chrono_literals;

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

const char *const picturePage = R"(<!doctype html>
<html>
<head>
<meta charset="utf-8">
<title>matrix-firefox-picture</title>
</head>
<body style="margin: 0">
<img src="picture.png" style="width: 100vw; height: 100vh; display: block">
</body>
</html>
)";

using DisplayPointer = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

// The menus shown: windows that no window manager frames.
int menusShown(Display *display)
{
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    int shown = 0;
    for (unsigned int index = 0; index < count; ++index) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[index], &attributes) && attributes.override_redirect
            && attributes.map_state == IsViewable)
            ++shown;
    }
    XFree(children);
    return shown;
}

// The middle of the window on the screen; none when it has gone.
std::optional<QPoint> middleOf(Display *display, Window window)
{
    XWindowAttributes attributes;
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XGetWindowAttributes(display, window, &attributes)
        || !XTranslateCoordinates(
            display, window, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2, &x, &y, &child))
        return std::nullopt;
    return QPoint(x, y);
}

} // namespace

QString FirefoxTarget::writePicturePage(const QString &folder)
{
    QImage picture(2000, 1500, QImage::Format_RGB32);
    for (int line = 0; line < picture.height(); ++line) {
        auto *pixels = reinterpret_cast<quint32 *>(picture.scanLine(line));
        QRandomGenerator::global()->fillRange(pixels, picture.width());
    }
    const QDir into(folder);
    QFile page(into.filePath(QStringLiteral("picture.html")));
    if (!picture.save(into.filePath(QStringLiteral("picture.png"))) || !page.open(QIODevice::WriteOnly)
        || page.write(picturePage) < 0 || !page.flush())
        return {};
    return page.fileName();
}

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

bool FirefoxTarget::copyThePicture()
{
    const DisplayPointer display(XOpenDisplay(nullptr), &XCloseDisplay);
    if (!display || !focus())
        return false;
    const std::optional<QPoint> middle = middleOf(display.get(), m_window);
    const int menusBefore = menusShown(display.get());
    if (!middle)
        return false;
    m_typist.click(*middle, Typist::Button::secondary);
    if (!waitUntil([&] { return menusShown(display.get()) > menusBefore; }, 10s))
        return false;
    // The menu's access key for Copy Image.
    m_typist.press(QStringLiteral("y"));
    return true;
}

} // namespace TypingMatrix
