#include "platform/linux/X11Workspace.h"

#include "platform/linux/DesktopEntries.h"

#include <QScopeGuard>
#include <QSocketNotifier>

#include <optional>

// Xlib's macros (Bool, None, Status) clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

struct XFreeDeleter
{
    void operator()(unsigned char *data) const { XFree(data); }
};

// The value of a window property of the given type and format, or none.
std::optional<QByteArray> windowProperty(Display *display, Window window, Atom property, Atom type, int format)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long items = 0;
    unsigned long bytesLeft = 0;
    unsigned char *raw = nullptr;
    const int status = XGetWindowProperty(
        display, window, property, 0, 1024, False, type, &actualType, &actualFormat, &items, &bytesLeft, &raw);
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

// Errors about windows that closed between the event and the read are
// expected and not fatal.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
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
    std::optional<DesktopEntries> desktopEntries;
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
    XSelectInput(display, d->root, PropertyChangeMask);
    return std::unique_ptr<X11Workspace>(new X11Workspace(std::move(d)));
}

X11Workspace::X11Workspace(std::unique_ptr<Private> d)
    : d(std::move(d))
{
    auto *notifier = new QSocketNotifier(ConnectionNumber(this->d->display.get()), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &X11Workspace::readEvents);
    readActiveWindow();
}

X11Workspace::~X11Workspace() = default;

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
    const XErrorHandler previousHandler = XSetErrorHandler(ignoreErrors);
    const auto restoreHandler = qScopeGuard([previousHandler] { XSetErrorHandler(previousHandler); });

    const std::optional<unsigned long> window = cardinalProperty(display, d->root, d->activeWindow, XA_WINDOW);
    if (!window || *window == None) {
        setFrontmostApplication(std::nullopt);
        return;
    }
    XClassHint classHint {};
    if (!XGetClassHint(display, *window, &classHint)) {
        setFrontmostApplication(std::nullopt);
        return;
    }
    RunningApplication application;
    application.name = QString::fromLocal8Bit(classHint.res_class);
    XFree(classHint.res_name);
    XFree(classHint.res_class);
    application.processId = qint64(cardinalProperty(display, *window, d->processId, XA_CARDINAL).value_or(0));
    if (const std::optional<QByteArray> id = windowProperty(display, *window, d->gtkApplicationId, d->utf8String, 8))
        application.bundleId = QString::fromUtf8(*id);
    if (application.bundleId.isEmpty())
        application.bundleId = desktopEntries().idForWindowClass(application.name);
    if (application.bundleId.isEmpty())
        application.bundleId = application.name;
    // xterm and rxvt-unicode often come without a desktop entry.
    application.isTerminalEmulator = application.name == QLatin1String("XTerm")
        || application.name == QLatin1String("URxvt") || desktopEntries().isTerminalEmulator(application.bundleId);
    XSync(display, False);
    setFrontmostApplication(std::move(application));
}
