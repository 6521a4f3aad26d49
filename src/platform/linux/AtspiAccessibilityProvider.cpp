#include "platform/linux/AtspiAccessibilityProvider.h"

#include "base/Logging.h"
#include "platform/linux/AtspiCallScope.h"
#include "platform/linux/AtspiFocusWalk.h"
#include "platform/linux/AtspiLookUp.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QHash>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// Xlib's macros (Bool, None, Status) clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <atspi/atspi.h>

namespace {
VERBATIX_LOGGING_CATEGORY(lcAccessibility, "Accessibility")

const QString a11yBusService = QStringLiteral("org.a11y.Bus");
const QString a11yBusPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const char *const focusEvent = "object:state-changed:focused";
// A window of an application became the active one, or stopped being it.
const char *const activationEvent = "object:state-changed:active";

// How long a trust probe waits for the accessibility bus launcher.
constexpr int busCallTimeoutMs = 1000;

bool displayCanRecordAndType()
{
    const X11Display display = openX11Display();
    if (!display)
        return false;
    int opcode = 0;
    int event = 0;
    int error = 0;
    return XQueryExtension(display.get(), "RECORD", &opcode, &event, &error)
        && XQueryExtension(display.get(), "XTEST", &opcode, &event, &error);
}

QDBusMessage busStateQuestion()
{
    QDBusMessage get
        = QDBusMessage::createMethodCall(a11yBusService, a11yBusPath, propertiesInterface, QStringLiteral("Get"));
    get << statusInterface << QStringLiteral("IsEnabled");
    return get;
}

// Keeps the element's AT-SPI object alive for later reads.
class AtspiHandle final : public AccessibleElement::Handle
{
public:
    explicit AtspiHandle(AtspiAccessible *accessible)
        : m_accessible(ATSPI_ACCESSIBLE(g_object_ref(accessible)))
    { }
    ~AtspiHandle() override { g_object_unref(m_accessible); }
    AtspiAccessible *accessible() const { return m_accessible; }

private:
    AtspiAccessible *m_accessible;
};

AtspiAccessible *accessibleOf(const AccessibleElement &element)
{
    const auto *handle = dynamic_cast<const AtspiHandle *>(element.handle());
    return handle ? handle->accessible() : nullptr;
}

// An element is the same element as long as its application's bus name and
// its object path are.
quint64 identityOf(AtspiAccessible *accessible)
{
    const AtspiObject &object = accessible->parent;
    const QByteArray address = QByteArray(object.app ? object.app->bus_name : "") + '\n' + object.path;
    return quint64(qHash(address));
}

QString takeString(gchar *text)
{
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

QString busNameOf(AtspiAccessible *accessible)
{
    const AtspiObject &object = accessible->parent;
    return QString::fromUtf8(object.app ? object.app->bus_name : "");
}

AccessibleElement elementOf(AtspiAccessible *accessible, qint64 processId)
{
    AtspiRole role = ATSPI_ROLE_INVALID;
    gchar *roleName = nullptr;
    gchar *localizedRoleName = nullptr;
    {
        const AtspiCallScope call;
        role = atspi_accessible_get_role(accessible, nullptr);
        roleName = atspi_accessible_get_role_name(accessible, nullptr);
        localizedRoleName = atspi_accessible_get_localized_role_name(accessible, nullptr);
    }
    return AccessibleElement(identityOf(accessible), takeString(roleName), takeString(localizedRoleName),
        role == ATSPI_ROLE_PASSWORD_TEXT, std::make_shared<AtspiHandle>(accessible), processId);
}

// The element with the focused state in the window, asked of the
// application in one query, so that a window of thousands of elements costs
// no more than a small one. The caller owns the reference it gets; none when
// nothing there has the focus or the query failed.
AtspiAccessible *queryFocusedIn(AtspiCollection *collection, const AtspiLookUpBudget &budget)
{
    const AtspiCallScope call;
    AtspiStateSet *focused = atspi_state_set_new(nullptr);
    atspi_state_set_add(focused, ATSPI_STATE_FOCUSED);
    AtspiMatchRule *rule = atspi_match_rule_new(focused, ATSPI_Collection_MATCH_ALL, nullptr,
        ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, FALSE);
    GError *error = nullptr;
    GArray *matches = budget.limitNextCall()
        ? atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, &error)
        : nullptr;
    g_clear_error(&error);
    AtspiAccessible *found = nullptr;
    if (matches) {
        if (matches->len > 0)
            found = ATSPI_ACCESSIBLE(g_object_ref(g_array_index(matches, AtspiAccessible *, 0)));
        for (guint i = 0; i < matches->len; ++i)
            g_object_unref(g_array_index(matches, AtspiAccessible *, i));
        g_array_free(matches, TRUE);
    }
    g_object_unref(rule);
    g_object_unref(focused);
    return found;
}

// What a look-up in one application's active windows found.
struct ActiveWindowFocus
{
    // Owned by the caller; none when nothing was found.
    AtspiAccessible *focused = nullptr;
    // A window offers no focused-state query (Qt's bridge has none).
    bool unsupported = false;
};

// Asks each active window of the application for its focused element.
ActiveWindowFocus findInActiveWindows(AtspiAccessible *application, const AtspiLookUpBudget &budget)
{
    const AtspiCallScope call;
    ActiveWindowFocus result;
    const int windows = budget.limitNextCall() ? atspi_accessible_get_child_count(application, nullptr) : 0;
    for (int w = 0; w < windows && !result.focused && budget.limitNextCall(); ++w) {
        AtspiAccessible *window = atspi_accessible_get_child_at_index(application, w, nullptr);
        if (!window)
            continue;
        AtspiCollection *collection = budget.limitNextCall() ? atspi_accessible_get_collection_iface(window) : nullptr;
        result.unsupported = result.unsupported || !collection;
        if (collection && atspiHasFreshState(window, ATSPI_STATE_ACTIVE, budget))
            result.focused = queryFocusedIn(collection, budget);
        if (collection)
            g_object_unref(collection);
        g_object_unref(window);
    }
    return result;
}

// How many elements of an active window the look-up of the starting focus
// visits in a toolkit without the focused-state query. Only then: at start
// nothing else tells where such an application's focus is.
constexpr int startingWalkBudget = 400;
// A window just activated may not have published its elements yet (GTK 4.8
// takes about a second on a busy desktop, and over three when every core is
// busy): it is walked in slices short enough that keys and every other event
// get the main thread in between, a short pause apart, for at most this long.
constexpr std::chrono::milliseconds activatedWindowLookSlice {40};
constexpr std::chrono::milliseconds activatedWindowLookPause {10};
constexpr std::chrono::milliseconds activatedWindowLookLimit {10000};

AtspiAccessible *walkActiveWindows(AtspiAccessible *application, const AtspiLookUpBudget &budget)
{
    const AtspiCallScope call;
    AtspiAccessible *focused = nullptr;
    const int windows = budget.limitNextCall() ? atspi_accessible_get_child_count(application, nullptr) : 0;
    for (int w = 0; w < windows && !focused && budget.limitNextCall(); ++w) {
        AtspiAccessible *window = atspi_accessible_get_child_at_index(application, w, nullptr);
        if (!window)
            continue;
        if (atspiHasFreshState(window, ATSPI_STATE_ACTIVE, budget))
            focused = AtspiFocusWalk(window, startingWalkBudget).walkOn(budget);
        g_object_unref(window);
    }
    return focused;
}

// How long the look-up of the focus that was there before tracking started
// may take, over every application.
constexpr std::chrono::milliseconds startingFocusLimit {250};

// Reads an element's text through its AT-SPI text interface. Every read is
// one call to the element's application; a failed or timed-out call, or an
// element without text, gives none.
class AtspiTextReader
{
public:
    explicit AtspiTextReader(AtspiAccessible *accessible)
        : m_text(accessible ? atspi_accessible_get_text_iface(accessible) : nullptr)
    { }
    ~AtspiTextReader()
    {
        if (m_text)
            g_object_unref(m_text);
    }
    AtspiTextReader(const AtspiTextReader &) = delete;
    AtspiTextReader &operator=(const AtspiTextReader &) = delete;

    std::optional<int> caretOffset() const
    {
        if (!m_text)
            return std::nullopt;
        const AtspiCallScope call;
        GError *error = nullptr;
        const int offset = atspi_text_get_caret_offset(m_text, &error);
        if (failed(error) || offset < 0)
            return std::nullopt;
        return offset;
    }

    // The first selection; an empty range at the caret when nothing is
    // selected.
    std::optional<AccessibilityProvider::TextRange> selectedRange() const
    {
        if (!m_text)
            return std::nullopt;
        const AtspiCallScope call;
        GError *error = nullptr;
        const int selections = atspi_text_get_n_selections(m_text, &error);
        if (failed(error))
            return std::nullopt;
        if (selections <= 0) {
            const std::optional<int> caret = caretOffset();
            if (!caret)
                return std::nullopt;
            return AccessibilityProvider::TextRange {*caret, *caret};
        }
        AtspiRange *range = atspi_text_get_selection(m_text, 0, &error);
        if (failed(error) || !range) {
            g_free(range);
            return std::nullopt;
        }
        const AccessibilityProvider::TextRange result {range->start_offset, range->end_offset};
        g_free(range);
        return result;
    }

    bool setCaretOffset(int offset) const
    {
        if (!m_text)
            return false;
        const AtspiCallScope call;
        GError *error = nullptr;
        const bool moved = atspi_text_set_caret_offset(m_text, offset, &error);
        return !failed(error) && moved;
    }

    // Empty when nothing is selected.
    std::optional<QString> selectedText() const
    {
        const std::optional<AccessibilityProvider::TextRange> range = selectedRange();
        if (!range)
            return std::nullopt;
        if (range->start == range->end)
            return QString();
        GError *error = nullptr;
        gchar *text = nullptr;
        {
            const AtspiCallScope call;
            text = atspi_text_get_text(m_text, range->start, range->end, &error);
        }
        if (failed(error)) {
            g_free(text);
            return std::nullopt;
        }
        return takeString(text);
    }

private:
    static bool failed(GError *&error)
    {
        if (!error)
            return false;
        g_clear_error(&error);
        return true;
    }

    AtspiText *m_text;
};

} // namespace

struct AtspiAccessibilityProvider::Private
{
    AtspiEventListener *focusListener = nullptr;
    bool wasTrusted = false;
    // The session's accessibility as last heard: asked once in full at the
    // first use, then kept by the launcher's announcements and by questions
    // whose answers are awaited, never on the main thread, which would
    // otherwise wait behind whatever the session bus carries to us.
    std::optional<BusState> busState;
    bool busStateAsked = false;
    // Our own connection to the accessibility bus, for the registry's events.
    std::optional<QDBusConnection> accessibilityBus;
    // Bus name -> process of every application registered on that bus.
    QHash<QString, qint64> registeredApplications;
    // The walk through the window last activated whose focused element is
    // still looked for, its process and when it became active.
    std::unique_ptr<AtspiFocusWalk> activatedWindowWalk;
    qint64 activatedProcess = 0;
    std::chrono::steady_clock::time_point activatedAt;
    QTimer activatedWindowLook;
};

AtspiAccessibilityProvider::AtspiAccessibilityProvider(QObject *parent)
    : AccessibilityProvider(parent)
    , d(std::make_unique<Private>())
{
    d->activatedWindowLook.setSingleShot(true);
    d->activatedWindowLook.setInterval(activatedWindowLookPause);
    connect(&d->activatedWindowLook, &QTimer::timeout, this, &AtspiAccessibilityProvider::lookInActivatedWindow);
    // The bus launcher announces changes of the session's accessibility.
    QDBusConnection::sessionBus().connect(a11yBusService, a11yBusPath, propertiesInterface,
        QStringLiteral("PropertiesChanged"), this, SLOT(handleStatusChange(QString, QVariantMap, QStringList)));
}

AtspiAccessibilityProvider::~AtspiAccessibilityProvider()
{
    dropActivatedWindowWalk();
    if (d->focusListener) {
        atspi_event_listener_deregister(d->focusListener, focusEvent, nullptr);
        atspi_event_listener_deregister(d->focusListener, activationEvent, nullptr);
        g_object_unref(d->focusListener);
    }
}

AtspiAccessibilityProvider::BusState AtspiAccessibilityProvider::busStateOf(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage
        && (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Disconnected")))
        return BusState::Missing;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return BusState::Disabled;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool() ? BusState::Enabled
                                                                                   : BusState::Disabled;
}

AtspiAccessibilityProvider::BusState AtspiAccessibilityProvider::knownBusState()
{
    if (!d->busState) {
        d->busState
            = busStateOf(QDBusConnection::sessionBus().call(busStateQuestion(), QDBus::Block, busCallTimeoutMs));
        return *d->busState;
    }
    askBusState();
    return *d->busState;
}

void AtspiAccessibilityProvider::askBusState()
{
    if (d->busStateAsked)
        return;
    d->busStateAsked = true;
    auto *watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(busStateQuestion(), busCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        d->busStateAsked = false;
        learnBusState(busStateOf(watcher->reply()));
    });
}

void AtspiAccessibilityProvider::learnBusState(BusState state)
{
    if (d->busState == state)
        return;
    d->busState = state;
    emit trustMayHaveChanged();
}

void AtspiAccessibilityProvider::handleStatusChange(
    const QString &interface, const QVariantMap &changed, const QStringList &invalidated)
{
    Q_UNUSED(invalidated);
    if (interface != statusInterface)
        return;
    const auto enabled = changed.constFind(QStringLiteral("IsEnabled"));
    if (enabled == changed.cend()) {
        askBusState();
        return;
    }
    learnBusState(enabled->toBool() ? BusState::Enabled : BusState::Disabled);
}

bool AtspiAccessibilityProvider::isTrusted()
{
    const BusState bus = knownBusState();
    setBusAvailable(bus != BusState::Missing);
    // Without any accessibility bus nothing can be read, but typing can
    // still be watched and keys sent.
    const bool trusted = bus != BusState::Disabled && displayCanRecordAndType();
    if (trusted && bus == BusState::Enabled) {
        startFocusTracking();
        if (!d->wasTrusted)
            lookUpStartingFocus();
    }
    if (!trusted)
        setFocusedElement(std::nullopt);
    d->wasTrusted = trusted;
    return trusted;
}

void AtspiAccessibilityProvider::requestTrust()
{
    QDBusMessage set
        = QDBusMessage::createMethodCall(a11yBusService, a11yBusPath, propertiesInterface, QStringLiteral("Set"));
    set << statusInterface << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(set, busCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (watcher->isError()) {
            qCWarning(lcAccessibility) << "cannot enable accessibility:" << watcher->error().message();
            askBusState();
            return;
        }
        learnBusState(BusState::Enabled);
    });
}

QList<AccessibilityProvider::Requirement> AtspiAccessibilityProvider::missingRequirements()
{
    QList<Requirement> missing;
    if (!displayCanRecordAndType())
        missing.append(Requirement::DisplayExtensions);
    switch (knownBusState()) {
    case BusState::Missing:
        missing.append(Requirement::AccessibilityBus);
        break;
    case BusState::Disabled:
        missing.append(Requirement::SessionAccessibility);
        break;
    case BusState::Enabled:
        break;
    }
    return missing;
}

void AtspiAccessibilityProvider::startFocusTracking()
{
    if (d->focusListener)
        return;
    if (atspi_init() < 0) {
        qCWarning(lcAccessibility) << "cannot reach the accessibility bus";
        return;
    }
    atspi_set_timeout(atspiElementCallTimeoutMs, atspiElementCallTimeoutMs);
    d->focusListener = atspi_event_listener_new(
        [](AtspiEvent *event, void *provider) {
            auto *self = static_cast<AtspiAccessibilityProvider *>(provider);
            if (event->source && qstrcmp(event->type, activationEvent) == 0) {
                if (event->detail1 != 0)
                    self->handleWindowActivation(event->source);
            } else if (event->source) {
                self->handleFocusChange(event->source, event->detail1 != 0);
            }
            g_boxed_free(ATSPI_TYPE_EVENT, event);
        },
        this, nullptr);
    GError *error = nullptr;
    if (!atspi_event_listener_register(d->focusListener, focusEvent, &error)) {
        qCWarning(lcAccessibility) << "cannot listen to focus changes:" << (error ? error->message : "");
        g_clear_error(&error);
        g_clear_object(&d->focusListener);
        return;
    }
    if (!atspi_event_listener_register(d->focusListener, activationEvent, &error)) {
        qCWarning(lcAccessibility) << "cannot listen to window activations:" << (error ? error->message : "");
        g_clear_error(&error);
    }
    startRegistryTracking();
}

void AtspiAccessibilityProvider::handleFocusChange(void *source, bool focused)
{
    auto *accessible = static_cast<AtspiAccessible *>(source);
    if (!focused) {
        loseFocus(identityOf(accessible));
        return;
    }
    const qint64 processId = processOf(accessible);
    // Our own elements are not asked for their role: this thread would wait
    // for its own answer until the call gives up.
    if (processId == QCoreApplication::applicationPid())
        setFocusedElement(AccessibleElement(
            identityOf(accessible), QString(), QString(), false, std::make_shared<AtspiHandle>(accessible), processId));
    else
        setFocusedElement(elementOf(accessible, processId));
    // The application told its focus itself; the search ends once the focus
    // is known, for whoever waits for it.
    if (processId == d->activatedProcess)
        stopActivatedWindowLook();
}

// A toolkit without the focused-state query may announce no focus at all
// when its window opens (GTK 4.8 tells only that the window became active):
// that window is searched then, bounded, and again while its elements are
// still being published, so that no key ever waits on a walk and the
// look-up on keys finds the element as the process's last known focus.
void AtspiAccessibilityProvider::handleWindowActivation(void *source)
{
    auto *window = static_cast<AtspiAccessible *>(source);
    const qint64 processId = processOf(window);
    // Our own windows are not asked: this thread would wait for its own answer.
    if (processId == 0 || processId == QCoreApplication::applicationPid())
        return;
    dropActivatedWindowWalk();
    {
        const AtspiCallScope call;
        const AtspiLookUpBudget budget(focusLookUpLimit);
        if (AtspiCollection *collection
            = budget.limitNextCall() ? atspi_accessible_get_collection_iface(window) : nullptr) {
            g_object_unref(collection);
            stopActivatedWindowLook();
            return;
        }
        const std::optional<KnownFocus> known = knownFocusOf(processId);
        AtspiAccessible *knownAccessible = known ? accessibleOf(known->element) : nullptr;
        if (knownAccessible && atspiHasFreshState(knownAccessible, ATSPI_STATE_FOCUSED, budget)) {
            stopActivatedWindowLook();
            return;
        }
    }
    d->activatedWindowWalk = std::make_unique<AtspiFocusWalk>(window, startingWalkBudget);
    d->activatedProcess = processId;
    setSearchedProcess(processId);
    d->activatedAt = std::chrono::steady_clock::now();
    // The checks above had their own time: the walk gets a turn of its own.
    d->activatedWindowLook.start();
}

void AtspiAccessibilityProvider::lookInActivatedWindow()
{
    if (!d->activatedWindowWalk)
        return;
    AtspiAccessible *focused = nullptr;
    {
        const AtspiLookUpBudget budget(activatedWindowLookSlice);
        focused = d->activatedWindowWalk->walkOn(budget);
    }
    const auto looked
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - d->activatedAt);
    if (focused) {
        qCDebug(lcAccessibility) << "found the focus of a window of process" << d->activatedProcess << "after"
                                 << looked.count() << "ms";
        takeLookedUpFocus(elementOf(focused, d->activatedProcess));
        g_object_unref(focused);
    } else if (looked < activatedWindowLookLimit) {
        d->activatedWindowLook.start();
        return;
    } else {
        qCDebug(lcAccessibility) << "no focus found in a window of process" << d->activatedProcess << "in"
                                 << looked.count() << "ms";
    }
    stopActivatedWindowLook();
}

void AtspiAccessibilityProvider::stopActivatedWindowLook()
{
    dropActivatedWindowWalk();
    setSearchedProcess(0);
}

void AtspiAccessibilityProvider::dropActivatedWindowWalk()
{
    d->activatedWindowLook.stop();
    d->activatedWindowWalk.reset();
    d->activatedProcess = 0;
}

// Focus events only tell of changes: the element that has the focus when
// tracking starts or the grant arrives is looked up once, in the active
// windows of every application.
void AtspiAccessibilityProvider::lookUpStartingFocus()
{
    if (!d->focusListener)
        return;
    const AtspiLookUpBudget budget(startingFocusLimit);
    AtspiAccessible *desktop = atspi_get_desktop(0);
    if (!desktop)
        return;
    const int applications = atspi_accessible_get_child_count(desktop, nullptr);
    for (int a = 0; a < applications && budget.limitNextCall(); ++a) {
        AtspiAccessible *application = atspi_accessible_get_child_at_index(desktop, a, nullptr);
        if (!application)
            continue;
        const ActiveWindowFocus found = findInActiveWindows(application, budget);
        AtspiAccessible *focused
            = found.focused || !found.unsupported ? found.focused : walkActiveWindows(application, budget);
        g_object_unref(application);
        if (focused) {
            takeLookedUpFocus(elementOf(focused, processOf(focused)));
            g_object_unref(focused);
            break;
        }
    }
    g_object_unref(desktop);
}

AccessibilityProvider::FocusLookUp AtspiAccessibilityProvider::lookUpFocusedElement(qint64 processId)
{
    if (!d->focusListener || processId == 0)
        return {};
    const AtspiLookUpBudget budget(focusLookUpLimit);
    bool unsupported = false;
    AtspiAccessible *desktop = atspi_get_desktop(0);
    // The desktop's children are kept by libatspi: finding the application
    // asks nobody.
    const int applications = desktop ? atspi_accessible_get_child_count(desktop, nullptr) : 0;
    for (int a = 0; a < applications && budget.limitNextCall(); ++a) {
        AtspiAccessible *application = atspi_accessible_get_child_at_index(desktop, a, nullptr);
        if (!application)
            continue;
        ActiveWindowFocus found;
        if (d->registeredApplications.value(busNameOf(application)) == processId)
            found = findInActiveWindows(application, budget);
        g_object_unref(application);
        unsupported = unsupported || found.unsupported;
        if (found.focused) {
            const AccessibleElement element = elementOf(found.focused, processId);
            g_object_unref(found.focused);
            g_object_unref(desktop);
            takeLookedUpFocus(element);
            return {element, false};
        }
    }
    if (desktop)
        g_object_unref(desktop);
    // A toolkit without the query (Qt) has one focused element at most: the
    // last one it announced still counts if it still has the focus.
    const std::optional<KnownFocus> known = knownFocusOf(processId);
    AtspiAccessible *accessible = known ? accessibleOf(known->element) : nullptr;
    if (!unsupported || !accessible || !atspiHasFreshState(accessible, ATSPI_STATE_FOCUSED, budget))
        return {std::nullopt, !budget.limitNextCall()};
    takeLookedUpFocus(known->element);
    return {known->element, false};
}

qint64 AtspiAccessibilityProvider::processOf(void *source) const
{
    auto *accessible = static_cast<AtspiAccessible *>(source);
    if (const qint64 known = d->registeredApplications.value(busNameOf(accessible)))
        return known;
    // The focus event came before the registry's news of the application.
    GError *error = nullptr;
    const guint processId = atspi_accessible_get_process_id(accessible, &error);
    if (error) {
        g_clear_error(&error);
        return 0;
    }
    return processId;
}

void AtspiAccessibilityProvider::startRegistryTracking()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(a11yBusService, a11yBusPath, a11yBusService, QStringLiteral("GetAddress")),
        QDBus::Block, busCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcAccessibility) << "cannot find the accessibility bus";
        return;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(
        reply.arguments().constFirst().toString(), QStringLiteral("com.verbatix.Verbatix.accessibility"));
    if (!bus.isConnected()) {
        qCWarning(lcAccessibility) << "cannot connect to the accessibility bus";
        return;
    }
    d->accessibilityBus = bus;
    bus.connect(registryService, rootPath, QStringLiteral("org.a11y.atspi.Event.Object"),
        QStringLiteral("ChildrenChanged"), this, SLOT(handleRegistryChange(QDBusMessage)));
    bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
        SLOT(handleNameOwnerChange(QString, QString, QString)));
    const QDBusMessage children = bus.call(
        QDBusMessage::createMethodCall(registryService, rootPath, accessibleInterface, QStringLiteral("GetChildren")),
        QDBus::Block, busCallTimeoutMs);
    if (children.type() != QDBusMessage::ReplyMessage || children.arguments().isEmpty())
        return;
    const QDBusArgument list = children.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString busName;
        QDBusObjectPath path;
        list.beginStructure();
        list >> busName >> path;
        list.endStructure();
        addApplication(busName, path.path());
    }
    list.endArray();
}

// The registry announces each application that registers ("add") or leaves
// ("remove") as a child of the desktop: (detail, index, 0, (bus name, path)).
void AtspiAccessibilityProvider::handleRegistryChange(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 4)
        return;
    const QDBusArgument child = arguments.at(3).value<QDBusVariant>().variant().value<QDBusArgument>();
    QString busName;
    QDBusObjectPath path;
    child.beginStructure();
    child >> busName >> path;
    child.endStructure();
    const QString detail = arguments.at(0).toString();
    if (detail.startsWith(QLatin1String("add")))
        addApplication(busName, path.path());
    else if (detail.startsWith(QLatin1String("remove")))
        removeApplication(busName);
}

void AtspiAccessibilityProvider::handleNameOwnerChange(
    const QString &name, const QString & /*oldOwner*/, const QString &newOwner)
{
    if (newOwner.isEmpty())
        removeApplication(name);
}

void AtspiAccessibilityProvider::addApplication(const QString &busName, const QString &rootPath)
{
    if (busName.isEmpty() || !d->accessibilityBus)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("GetConnectionUnixProcessID"));
    call << busName;
    auto *watcher = new QDBusPendingCallWatcher(d->accessibilityBus->asyncCall(call, busCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, busName] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError())
            return;
        d->registeredApplications.insert(busName, qint64(reply.value()));
        publishRegisteredProcesses();
    });
    // Chromium and the applications built on it (Electron) publish nothing
    // but empty windows until an assistive technology reads an element's
    // attributes, as screen readers do; reading the application's own ones
    // is the least that does it, and other toolkits merely answer.
    if (!rootPath.isEmpty()) {
        d->accessibilityBus->asyncCall(
            QDBusMessage::createMethodCall(busName, rootPath, accessibleInterface, QStringLiteral("GetAttributes")),
            busCallTimeoutMs);
    }
}

void AtspiAccessibilityProvider::removeApplication(const QString &busName)
{
    const qint64 processId = d->registeredApplications.take(busName);
    if (processId == 0)
        return;
    publishRegisteredProcesses();
    if (!isRegisteredProcess(processId))
        forgetProcess(processId);
}

void AtspiAccessibilityProvider::publishRegisteredProcesses()
{
    QSet<qint64> processes;
    for (const qint64 processId : std::as_const(d->registeredApplications))
        processes.insert(processId);
    setRegisteredProcesses(std::move(processes));
}

QCoro::Task<std::optional<QString>> AtspiAccessibilityProvider::selectedText(AccessibleElement element)
{
    if (element.isPasswordRole())
        co_return std::nullopt;
    co_return AtspiTextReader(accessibleOf(element)).selectedText();
}

QCoro::Task<std::optional<AccessibilityProvider::TextRange>> AtspiAccessibilityProvider::selectedRange(
    AccessibleElement element)
{
    if (element.isPasswordRole())
        co_return std::nullopt;
    co_return AtspiTextReader(accessibleOf(element)).selectedRange();
}

QCoro::Task<std::optional<int>> AtspiAccessibilityProvider::caretOffset(AccessibleElement element)
{
    if (element.isPasswordRole())
        co_return std::nullopt;
    co_return AtspiTextReader(accessibleOf(element)).caretOffset();
}

bool AtspiAccessibilityProvider::setCaretOffset(const AccessibleElement &element, int offset)
{
    return AtspiTextReader(accessibleOf(element)).setCaretOffset(offset);
}

// Toolkits differ: GTK and Chromium mark one-line fields, Qt marks only the
// multi-line ones among its editable texts.
bool AtspiAccessibilityProvider::isSingleLine(const AccessibleElement &element)
{
    AtspiAccessible *accessible = accessibleOf(element);
    if (!accessible)
        return false;
    const AtspiCallScope call;
    AtspiStateSet *states = atspi_accessible_get_state_set(accessible);
    if (!states)
        return false;
    const bool singleLine = atspi_state_set_contains(states, ATSPI_STATE_SINGLE_LINE)
        || (atspi_state_set_contains(states, ATSPI_STATE_EDITABLE)
            && !atspi_state_set_contains(states, ATSPI_STATE_MULTI_LINE));
    g_object_unref(states);
    return singleLine;
}
