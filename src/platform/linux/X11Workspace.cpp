#include "platform/linux/X11Workspace.h"

#include "platform/linux/DesktopEntries.h"
#include "platform/linux/X11EventRecording.h"

#include <algorithm>
#include <optional>

#include <cerrno>
#include <csignal>

// Xlib's macros (Bool, None, Status) clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"
#include "platform/linux/X11ErrorTrap.h"
#include "platform/linux/X11EventWatch.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/record.h>

namespace {

struct XFreeDeleter
{
    void operator()(unsigned char *data) const { XFree(data); }
};

// The value of a window property of the given type and format, or none.
std::optional<QByteArray> windowProperty(
    Display *display, Window window, Atom property, Atom type, int format, long maxItems = 1024)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long items = 0;
    unsigned long bytesLeft = 0;
    unsigned char *raw = nullptr;
    const int status = XGetWindowProperty(
        display, window, property, 0, maxItems, False, type, &actualType, &actualFormat, &items, &bytesLeft, &raw);
    const std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    if (status != Success || actualType != type || actualFormat != format || !data)
        return std::nullopt;
    // 32-bit items come as longs, whatever their size.
    const size_t itemSize = format == 32 ? sizeof(long) : size_t(format / 8);
    return QByteArray(reinterpret_cast<const char *>(data.get()), qsizetype(items * itemSize));
}

std::optional<unsigned long> cardinalProperty(Display *display, Window window, Atom property, Atom type)
{
    const std::optional<QByteArray> value = windowProperty(display, window, property, type, 32);
    if (!value || value->size() < qsizetype(sizeof(long)))
        return std::nullopt;
    return *reinterpret_cast<const unsigned long *>(value->constData());
}

} // namespace

struct X11Workspace::Private
{
    X11Display display;
    Window root = None;
    Atom activeWindow = None;
    Atom processId = None;
    Atom gtkApplicationId = None;
    Atom utf8String = None;
    Atom supportingWmCheck = None;
    Atom desktop = None;
    Atom timestamp = None;
    Atom clientList = None;
    Atom windowIcon = None;
    // An input-only window of our own, whose property changes tell the
    // server's current time; made on first need.
    Window clock = None;
    std::optional<DesktopEntries> desktopEntries;
    // Deleted before the display closes.
    QObject *eventWatch = nullptr;
    // The focus events the server delivers to every client: a keyboard grab
    // moves the focus away "for the grab" and back when it ends. They are
    // rare beside keys. Declared last: ends before the connection it uses
    // closes.
    std::unique_ptr<X11EventRecording> focusChanges;
};

std::unique_ptr<X11Workspace> X11Workspace::create()
{
    auto d = std::make_unique<Private>();
    d->display = openX11Display();
    if (!d->display)
        return nullptr;
    Display *display = d->display.get();
    d->root = DefaultRootWindow(display);
    d->activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    d->processId = XInternAtom(display, "_NET_WM_PID", False);
    d->gtkApplicationId = XInternAtom(display, "_GTK_APPLICATION_ID", False);
    d->utf8String = XInternAtom(display, "UTF8_STRING", False);
    d->supportingWmCheck = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    d->desktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
    d->timestamp = XInternAtom(display, "_VERBATIX_TIMESTAMP", False);
    d->clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    d->windowIcon = XInternAtom(display, "_NET_WM_ICON", False);
    XSelectInput(display, d->root, PropertyChangeMask);
    int major = 0;
    int minor = 0;
    if (XRecordQueryVersion(display, &major, &minor)) {
        d->focusChanges = std::make_unique<X11EventRecording>(display,
            std::vector {X11EventRecording::EventRange {FocusIn, FocusOut, X11EventRecording::Source::DeliveredEvents}},
            X11EventRecording::Traffic::Rare);
    }
    return std::unique_ptr<X11Workspace>(new X11Workspace(std::move(d)));
}

X11Workspace::X11Workspace(std::unique_ptr<Private> d)
    : d(std::move(d))
{
    this->d->eventWatch = watchX11Events(this->d->display.get(), this, [this] { readEvents(); });
    readActiveWindow();
    if (X11EventRecording *focusChanges = this->d->focusChanges.get()) {
        focusChanges->setEventsHandler([this](std::span<const X11EventRecording::WireEvent> events) {
            // The focus event's mode (byte 8) tells a grab's start and end,
            // and a change while one holds (a grab on the focused window
            // itself starts without a word); an ordinary change tells that
            // none holds, also after an end nobody was told of.
            for (const X11EventRecording::WireEvent &event : events) {
                if (event[8] == NotifyGrab || event[8] == NotifyWhileGrabbed)
                    setKeyboardGrabbed(true);
                else if (event[8] == NotifyUngrab || event[8] == NotifyNormal)
                    setKeyboardGrabbed(false);
            }
        });
        focusChanges->start();
    }
}

void X11Workspace::catchUpOnKeyboardGrabs()
{
    // Asked while the keys before a grab are handed over, this would read
    // the focus changes after the grab ahead of the grab itself.
    if (d->focusChanges && !isCatchingUpOnKeys())
        d->focusChanges->catchUp(std::chrono::milliseconds(20));
}

X11Workspace::~X11Workspace()
{
    if (d->clock != None)
        XDestroyWindow(d->display.get(), d->clock);
    delete d->eventWatch;
}

void X11Workspace::readEvents()
{
    bool activeWindowChanged = false;
    while (XPending(d->display.get()) > 0) {
        XEvent event;
        XNextEvent(d->display.get(), &event);
        if (event.type == PropertyNotify && event.xproperty.atom == d->activeWindow)
            activeWindowChanged = true;
    }
    if (activeWindowChanged)
        readActiveWindow();
}

const DesktopEntries &X11Workspace::desktopEntries()
{
    if (!d->desktopEntries)
        d->desktopEntries.emplace();
    return *d->desktopEntries;
}

void X11Workspace::readActiveWindow()
{
    Display *display = d->display.get();
    // Errors about windows that closed meanwhile are expected and not fatal
    // (here and in the other requests about windows below).
    const X11ErrorTrap trap(display);

    const std::optional<unsigned long> window = cardinalProperty(display, d->root, d->activeWindow, XA_WINDOW);
    if (!window || *window == None) {
        setFrontmostApplication(std::nullopt);
        return;
    }
    std::optional<RunningApplication> application = applicationOfWindow(*window);
    XSync(display, False);
    setFrontmostApplication(std::move(application));
}

std::optional<RunningApplication> X11Workspace::applicationOfWindow(unsigned long window)
{
    Display *display = d->display.get();
    XClassHint classHint {};
    if (!XGetClassHint(display, window, &classHint))
        return std::nullopt;
    RunningApplication application;
    application.name = QString::fromLocal8Bit(classHint.res_class);
    XFree(classHint.res_name);
    XFree(classHint.res_class);
    application.processId = qint64(cardinalProperty(display, window, d->processId, XA_CARDINAL).value_or(0));
    if (const std::optional<QByteArray> id = windowProperty(display, window, d->gtkApplicationId, d->utf8String, 8))
        application.bundleId = QString::fromUtf8(*id);
    if (application.bundleId.isEmpty())
        application.bundleId = desktopEntries().idForWindowClass(application.name);
    if (application.bundleId.isEmpty())
        application.bundleId = application.name;
    // xterm and rxvt-unicode often come without a desktop entry.
    application.isTerminalEmulator = application.name == QLatin1String("XTerm")
        || application.name == QLatin1String("URxvt") || desktopEntries().isTerminalEmulator(application.bundleId);
    if (const DesktopEntryFile *entry = desktopEntries().entry(application.bundleId); entry && !entry->name.isEmpty())
        application.name = entry->name;
    application.windowId = window;
    return application;
}

QList<ApplicationListing> X11Workspace::runningApplications()
{
    Display *display = d->display.get();
    const X11ErrorTrap trap(display);
    QList<ApplicationListing> applications;
    const std::optional<QByteArray> clients = windowProperty(display, d->root, d->clientList, XA_WINDOW, 32);
    const qsizetype count = clients ? clients->size() / qsizetype(sizeof(long)) : 0;
    for (qsizetype index = 0; index < count; ++index) {
        const unsigned long window = reinterpret_cast<const unsigned long *>(clients->constData())[index];
        const std::optional<RunningApplication> application = applicationOfWindow(window);
        if (!application || application->bundleId.isEmpty())
            continue;
        ApplicationListing listing {application->bundleId, application->name, {}, windowIcon(window)};
        if (const DesktopEntryFile *entry = desktopEntries().entry(application->bundleId))
            listing.iconName = entry->icon;
        applications.append(std::move(listing));
    }
    return applications;
}

QList<ApplicationListing> X11Workspace::installedApplications() const
{
    return DesktopEntries().applications();
}

QImage X11Workspace::windowIcon(unsigned long window) const
{
    // Width, height, then ARGB pixels, one per long, for each size offered;
    // 256 K items hold a 512-pixel icon.
    constexpr long maxItems = 1 << 18;
    constexpr unsigned long wanted = 32;
    const std::optional<QByteArray> value
        = windowProperty(d->display.get(), Window(window), d->windowIcon, XA_CARDINAL, 32, maxItems);
    if (!value)
        return {};
    const auto *items = reinterpret_cast<const unsigned long *>(value->constData());
    const qsizetype count = value->size() / qsizetype(sizeof(long));
    // The smallest size of at least 32 pixels, else the largest there is.
    qsizetype best = -1;
    for (qsizetype at = 0; at + 2 <= count;) {
        const unsigned long width = items[at];
        const unsigned long height = items[at + 1];
        if (width == 0 || height == 0 || width > 4096 || height > 4096 || qsizetype(width * height) > count - at - 2)
            break;
        if (best < 0) {
            best = at;
        } else {
            const unsigned long bestSide = std::min(items[best], items[best + 1]);
            const unsigned long side = std::min(width, height);
            if ((side >= wanted && (bestSide < wanted || side < bestSide)) || (bestSide < wanted && side > bestSide))
                best = at;
        }
        at += 2 + qsizetype(width * height);
    }
    if (best < 0)
        return {};
    const int width = int(items[best]);
    const int height = int(items[best + 1]);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = quint32(items[best + 2 + qsizetype(y) * width + x]);
    }
    if (width > int(wanted) || height > int(wanted))
        image = image.scaled(int(wanted), int(wanted), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void X11Workspace::activate(const RunningApplication &application)
{
    if (application.windowId == 0)
        return;
    Display *display = d->display.get();
    const X11ErrorTrap trap(display);
    const unsigned long time = currentServerTime();
    const auto window = Window(application.windowId);
    if (hasEwmhWindowManager()) {
        // Source 2: a pager, which the user directs; with a current time
        // focus-stealing prevention has no reason to refuse.
        sendToWindowManager(window, "_NET_ACTIVE_WINDOW", {2, long(time), 0});
    } else {
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, time);
    }
}

void X11Workspace::keepOnAllDesktops(quint64 window)
{
    Display *display = d->display.get();
    const X11ErrorTrap trap(display);
    constexpr long allDesktops = 0xFFFFFFFF;
    // The property is read when the window is mapped; a mapped window is
    // moved by asking the window manager.
    XChangeProperty(display, Window(window), d->desktop, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char *>(&allDesktops), 1);
    if (hasEwmhWindowManager())
        sendToWindowManager(Window(window), "_NET_WM_DESKTOP", {allDesktops, 2, 0});
}

bool X11Workspace::isTerminated(const RunningApplication &application) const
{
    // A process of this machine that has ended (another machine's clients
    // are judged by their window alone).
    if (application.processId > 0 && ::kill(pid_t(application.processId), 0) == -1 && errno == ESRCH)
        return true;
    if (application.windowId == 0)
        return false;
    Display *display = d->display.get();
    const X11ErrorTrap trap(display);
    XWindowAttributes attributes {};
    return XGetWindowAttributes(display, Window(application.windowId), &attributes) == 0;
}

bool X11Workspace::hasEwmhWindowManager() const
{
    // The manager's check window names itself; a stale one from a manager
    // that has gone does not.
    Display *display = d->display.get();
    const std::optional<unsigned long> check = cardinalProperty(display, d->root, d->supportingWmCheck, XA_WINDOW);
    return check && *check != None
        && cardinalProperty(display, Window(*check), d->supportingWmCheck, XA_WINDOW) == check;
}

unsigned long X11Workspace::currentServerTime()
{
    Display *display = d->display.get();
    if (d->clock == None) {
        XSetWindowAttributes attributes {};
        attributes.event_mask = PropertyChangeMask;
        d->clock = XCreateWindow(
            display, d->root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask, &attributes);
    }
    // Appending nothing changes nothing but still reports a change, stamped
    // with the server's time.
    XChangeProperty(display, d->clock, d->timestamp, XA_CARDINAL, 32, PropModeAppend, nullptr, 0);
    struct Match
    {
        Window window;
        Atom atom;
    } match {d->clock, d->timestamp};
    XEvent event;
    XIfEvent(
        display, &event,
        [](Display *, XEvent *candidate, XPointer argument) -> int {
            const auto *wanted = reinterpret_cast<const Match *>(argument);
            return candidate->type == PropertyNotify && candidate->xproperty.window == wanted->window
                && candidate->xproperty.atom == wanted->atom;
        },
        reinterpret_cast<XPointer>(&match));
    return event.xproperty.time;
}

void X11Workspace::sendToWindowManager(unsigned long window, const char *message, const std::array<long, 3> &data)
{
    Display *display = d->display.get();
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, message, False);
    event.xclient.format = 32;
    for (size_t index = 0; index < data.size(); ++index)
        event.xclient.data.l[index] = data[index];
    XSendEvent(display, d->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}
