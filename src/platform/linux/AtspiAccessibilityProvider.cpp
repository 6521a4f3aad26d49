#include "platform/linux/AtspiAccessibilityProvider.h"

#include "base/OwnProcess.h"
#include "platform/linux/AtspiActivatedWindowLook.h"
#include "platform/linux/AtspiActiveWindows.h"
#include "platform/linux/AtspiApplicationRegistry.h"
#include "platform/linux/AtspiBusNames.h"
#include "platform/linux/AtspiBusStatus.h"
#include "platform/linux/AtspiCallScope.h"
#include "platform/linux/AtspiElements.h"
#include "platform/linux/AtspiListening.h"
#include "platform/linux/AtspiLogging.h"
#include "platform/linux/AtspiLookUp.h"
#include "platform/linux/AtspiTextReader.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

// Xlib's macros (Bool, None, Status) clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"

namespace {

// How long the look-up of the focus that was there before tracking started
// may take, over every application.
constexpr std::chrono::milliseconds startingFocusLimit {250};

// A read's own time, or what is left of the caller's budget where that is
// less: one element call's time-out, or one look-up's time for a read of
// several calls.
std::chrono::milliseconds withinCallersBudget(
    std::chrono::milliseconds own, std::optional<std::chrono::milliseconds> budgetLeft)
{
    return budgetLeft ? std::min(own, *budgetLeft) : own;
}

constexpr std::chrono::milliseconds elementCallLimit {atspiElementCallTimeoutMs};

// Whether the element's application says, within the budget, that the
// element is not on screen (a hidden window's list or menu). One that does
// not answer in time is taken at its announcement.
bool isToldHidden(AtspiAccessible *accessible, const AtspiLookUpBudget &budget)
{
    if (!budget.limitNextCall())
        return false;
    const AtspiCallScope call;
    atspi_accessible_clear_cache(accessible);
    AtspiStateSet *states = atspi_accessible_get_state_set(accessible);
    if (!states)
        return false;
    const bool hidden = !atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    g_object_unref(states);
    return hidden;
}

// The desktop, whose children are the applications, and how many it has;
// null when the budget is spent. libatspi asks the registry for them when it
// has not kept them (the first time, at least).
AtspiAccessible *desktopWithin(const AtspiLookUpBudget &budget, int &applications)
{
    applications = 0;
    AtspiAccessible *desktop = budget.limitNextCall() ? atspi_get_desktop(0) : nullptr;
    if (desktop && budget.limitNextCall())
        applications = atspi_accessible_get_child_count(desktop, nullptr);
    return desktop;
}

// What $DISPLAY's server offers, asked once: its extensions do not change
// while it runs, and the program ends when it loses its display.
struct DisplayExtensions
{
    QByteArray display;
    bool canRecordAndType = false;
};

// Opening a connection waits for the server: it is asked again only for
// another $DISPLAY, or while no server could be reached.
bool displayCanRecordAndType(std::optional<DisplayExtensions> &known)
{
    const QByteArray name = qgetenv("DISPLAY");
    if (known && known->display == name)
        return known->canRecordAndType;
    const X11Display display = openX11Display();
    if (!display)
        return false;
    int opcode = 0;
    int event = 0;
    int error = 0;
    known = DisplayExtensions {name,
        XQueryExtension(display.get(), "RECORD", &opcode, &event, &error)
            && XQueryExtension(display.get(), "XTEST", &opcode, &event, &error)};
    return known->canRecordAndType;
}

} // namespace

struct AtspiAccessibilityProvider::Private
{
    explicit Private(std::function<void(const AccessibleElement &)> foundInActivatedWindow)
        : activatedWindowLook(std::move(foundInActivatedWindow))
    { }

    bool isStartingToListen = false;
    bool isListening = false;
    bool wasTrusted = false;
    std::optional<DisplayExtensions> displayExtensions;
    AtspiBusStatus busStatus;
    AtspiApplicationRegistry registry;
    AtspiActivatedWindowLook activatedWindowLook;
    // Focus gains and activations, counted so that one handled again once
    // its process is known does not undo a later one.
    quint64 focusEvents = 0;
    quint64 activations = 0;
    // The last focus gain, when it came from a process outside the active
    // window: the display may tell that its window became active only after
    // the application has announced its focus there.
    struct HeldBackFocus
    {
        std::shared_ptr<AtspiHandle> accessible;
        qint64 processId = 0;
        quint64 focusEvent = 0;
    };
    std::optional<HeldBackFocus> heldBack;
};

AtspiAccessibilityProvider::AtspiAccessibilityProvider(QObject *parent)
    : AccessibilityProvider(parent)
    , d(std::make_unique<Private>([this](const AccessibleElement &element) { takeLookedUpFocus(element); }))
{
    connect(&d->busStatus, &AtspiBusStatus::changed, this, &AtspiAccessibilityProvider::trustMayHaveChanged);
    connect(&d->registry, &AtspiApplicationRegistry::processesChanged, this,
        [this] { setRegisteredProcesses(d->registry.processes()); });
    connect(&d->registry, &AtspiApplicationRegistry::processLeft, this, [this](qint64 processId) {
        if (!isRegisteredProcess(processId))
            forgetProcess(processId);
        // A window whose application has gone has no focus to find.
        if (processId == d->activatedWindowLook.process())
            d->activatedWindowLook.stop();
    });
    connect(&d->activatedWindowLook, &AtspiActivatedWindowLook::ended, this, [this] { setSearchedProcess(0); });
}

AtspiAccessibilityProvider::~AtspiAccessibilityProvider()
{
    d->activatedWindowLook.drop();
    AtspiListening::removeReceiver(this);
}

bool AtspiAccessibilityProvider::isTrusted()
{
    const AtspiBusStatus::State bus = d->busStatus.state();
    setBusAvailable(bus != AtspiBusStatus::State::Missing);
    // Without any accessibility bus nothing can be read, but typing can
    // still be watched and keys sent.
    const bool trusted = bus != AtspiBusStatus::State::Disabled && displayCanRecordAndType(d->displayExtensions);
    if (trusted && bus == AtspiBusStatus::State::Enabled) {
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
    d->busStatus.enable();
}

QList<AccessibilityProvider::Requirement> AtspiAccessibilityProvider::missingRequirements()
{
    QList<Requirement> missing;
    if (!displayCanRecordAndType(d->displayExtensions))
        missing.append(Requirement::DisplayExtensions);
    switch (d->busStatus.state()) {
    case AtspiBusStatus::State::Missing:
        missing.append(Requirement::AccessibilityBus);
        break;
    case AtspiBusStatus::State::Disabled:
        missing.append(Requirement::SessionAccessibility);
        break;
    case AtspiBusStatus::State::Enabled:
        break;
    }
    return missing;
}

void AtspiAccessibilityProvider::startFocusTracking()
{
    if (d->isListening || d->isStartingToListen)
        return;
    d->isStartingToListen = true;
    AtspiListening::start(this, [this](bool isListening) {
        d->isStartingToListen = false;
        if (!isListening)
            return;
        d->isListening = true;
        AtspiListening::addReceiver(this, [this](const AtspiEvent &event) {
            if (event.source && qstrcmp(event.type, AtspiListening::activationEvent) == 0) {
                if (event.detail1 != 0)
                    handleWindowActivation(event.source);
            } else if (event.source) {
                handleFocusChange(event.source, event.detail1 != 0);
            }
        });
        d->registry.startTracking();
        // The trust came while the bus was being reached.
        if (d->wasTrusted)
            lookUpStartingFocus();
    });
}

void AtspiAccessibilityProvider::handleFocusChange(void *source, bool focused)
{
    auto *accessible = static_cast<AtspiAccessible *>(source);
    if (!focused) {
        const quint64 identity = atspiIdentityOf(accessible);
        if (d->heldBack && atspiIdentityOf(d->heldBack->accessible->accessible()) == identity)
            d->heldBack.reset();
        loseFocus(identity);
        return;
    }
    ++d->focusEvents;
    // Events are handled on the main thread: the bus and the application
    // answer within one look-up's time between them.
    const AtspiLookUpBudget budget(focusLookUpLimit);
    const qint64 processId = processOf(accessible, budget);
    if (processId == 0) {
        handleOnceProcessKnown(accessible, d->focusEvents, [this](void *element) { handleFocusChange(element, true); });
        return;
    }
    // Nothing is asked of it: a clipboard manager announces its hidden list
    // at each copy, while it is too busy to answer.
    if (isOutsideActiveWindow(processId)) {
        d->heldBack = Private::HeldBackFocus {std::make_shared<AtspiHandle>(accessible), processId, d->focusEvents};
        return;
    }
    // Our own elements are not asked for their role: this thread would wait
    // for its own answer until the call gives up.
    if (processId == ownProcessId()) {
        setFocusedElement(AccessibleElement(atspiIdentityOf(accessible), QString(), QString(), false,
            std::make_shared<AtspiHandle>(accessible), processId));
    } else {
        const AccessibleElement element = atspiElementOf(accessible, processId, budget);
        setFocusedElement(isToldHidden(accessible, budget) ? element.hidden() : element);
    }
    // The application told its focus itself; the search ends once the focus
    // is known, for whoever waits for it.
    if (processId == d->activatedWindowLook.process())
        d->activatedWindowLook.stop();
}

void AtspiAccessibilityProvider::activeWindowProcessChanged(qint64 processId)
{
    // A window manager switching windows may leave none active in between:
    // the announcement waits for the window that comes next.
    if (processId == 0)
        return;
    const std::optional<Private::HeldBackFocus> heldBack = std::exchange(d->heldBack, std::nullopt);
    if (heldBack && heldBack->processId == processId && heldBack->focusEvent == d->focusEvents)
        handleFocusChange(heldBack->accessible->accessible(), true);
}

// A toolkit without the focused-state query may announce no focus at all
// when its window opens (GTK 4.8 tells only that the window became active):
// that window is searched then, bounded, and again while its elements are
// still being published, so that no key ever waits on a walk and the
// look-up on keys finds the element as the process's last known focus.
void AtspiAccessibilityProvider::handleWindowActivation(void *source)
{
    auto *window = static_cast<AtspiAccessible *>(source);
    ++d->activations;
    const AtspiLookUpBudget budget(focusLookUpLimit);
    const qint64 processId = processOf(window, budget);
    if (processId == 0) {
        handleOnceProcessKnown(window, d->activations, [this](void *activated) { handleWindowActivation(activated); });
        return;
    }
    // Our own windows are not asked: this thread would wait for its own answer.
    if (processId == ownProcessId())
        return;
    d->activatedWindowLook.drop();
    {
        const AtspiCallScope call;
        if (AtspiCollection *collection
            = budget.limitNextCall() ? atspi_accessible_get_collection_iface(window) : nullptr) {
            g_object_unref(collection);
            d->activatedWindowLook.stop();
            return;
        }
        const std::optional<KnownFocus> known = knownFocusOf(processId);
        AtspiAccessible *knownAccessible = known ? atspiAccessibleOf(known->element) : nullptr;
        if (knownAccessible && atspiHasFreshState(knownAccessible, ATSPI_STATE_FOCUSED, budget)) {
            d->activatedWindowLook.stop();
            return;
        }
    }
    searchWindow(window, processId);
}

// Focus events only tell of changes: the element that has the focus when
// tracking starts or the grant arrives is looked up once, in the active
// windows of every application.
void AtspiAccessibilityProvider::lookUpStartingFocus()
{
    if (!d->isListening)
        return;
    const AtspiLookUpBudget budget(startingFocusLimit);
    int applications = 0;
    AtspiAccessible *desktop = desktopWithin(budget, applications);
    if (!desktop)
        return;
    for (int a = 0; a < applications && budget.limitNextCall(); ++a) {
        AtspiAccessible *application = atspi_accessible_get_child_at_index(desktop, a, nullptr);
        if (!application)
            continue;
        const AtspiActiveWindowFocus found = atspiQueryActiveWindows(application, budget);
        AtspiAccessible *focused
            = found.focused || !found.unsupported ? found.focused : atspiWalkActiveWindows(application, budget);
        g_object_unref(application);
        if (focused) {
            takeStartingFocus(focused, budget);
            g_object_unref(focused);
            break;
        }
    }
    g_object_unref(desktop);
}

// A focus whose process the bus does not tell in time is taken once it does,
// unless the focus has moved since.
void AtspiAccessibilityProvider::takeStartingFocus(void *source, const AtspiLookUpBudget &budget)
{
    auto *focused = static_cast<AtspiAccessible *>(source);
    const qint64 processId = processOf(focused, budget);
    if (processId != 0) {
        takeLookedUpFocus(atspiElementOf(focused, processId, budget));
        return;
    }
    handleOnceProcessKnown(focused, d->focusEvents, [this](void *element) {
        const AtspiLookUpBudget late(focusLookUpLimit);
        takeStartingFocus(element, late);
    });
}

AccessibilityProvider::FocusLookUp AtspiAccessibilityProvider::lookUpFocusedElement(qint64 processId)
{
    if (!d->isListening || processId == 0)
        return {};
    const AtspiLookUpBudget budget(withinCallersBudget(focusLookUpLimit, callTimeLeft()));
    bool unsupported = false;
    // The process's application where its windows offer no focused-state query.
    AtspiAccessible *unqueried = nullptr;
    int applications = 0;
    AtspiAccessible *desktop = desktopWithin(budget, applications);
    for (int a = 0; a < applications && budget.limitNextCall(); ++a) {
        AtspiAccessible *application = atspi_accessible_get_child_at_index(desktop, a, nullptr);
        if (!application)
            continue;
        AtspiActiveWindowFocus found;
        if (d->registry.processOf(atspiBusNameOf(application)) == processId)
            found = atspiQueryActiveWindows(application, budget);
        if (found.unsupported && !unqueried)
            unqueried = ATSPI_ACCESSIBLE(g_object_ref(application));
        g_object_unref(application);
        unsupported = unsupported || found.unsupported;
        if (found.focused) {
            const AccessibleElement element = atspiElementOf(found.focused, processId, budget);
            g_object_unref(found.focused);
            g_object_unref(desktop);
            g_clear_object(&unqueried);
            takeLookedUpFocus(element);
            return {element, false};
        }
    }
    if (desktop)
        g_object_unref(desktop);
    // A toolkit without the query (Qt) has one focused element at most: the
    // last one it announced still counts if it still has the focus.
    const std::optional<KnownFocus> known = knownFocusOf(processId);
    AtspiAccessible *accessible = known ? atspiAccessibleOf(known->element) : nullptr;
    if (unsupported && accessible && atspiHasFreshState(accessible, ATSPI_STATE_FOCUSED, budget)) {
        g_clear_object(&unqueried);
        takeLookedUpFocus(known->element);
        return {known->element, false};
    }
    const bool isTimedOut = !budget.limitNextCall();
    if (unqueried) {
        searchActiveWindowOf(unqueried, processId, budget);
        g_object_unref(unqueried);
    }
    return {std::nullopt, isTimedOut};
}

// Such an application may announce no focus at all: a Qt application whose
// accessibility was still starting when our listeners registered never
// tells of its focus changes. Where none told, its active window is searched
// as a window just activated is, without holding the caller; the focus
// found becomes the process's known one.
void AtspiAccessibilityProvider::searchActiveWindowOf(
    void *application, qint64 processId, const AtspiLookUpBudget &budget)
{
    if (isSearchingFocusOf(processId))
        return;
    AtspiAccessible *window = atspiActiveWindowOf(static_cast<AtspiAccessible *>(application), budget);
    if (!window)
        return;
    qCDebug(lcAccessibility) << "process" << processId << "told no focus in its active window: searching it";
    searchWindow(window, processId);
    g_object_unref(window);
}

void AtspiAccessibilityProvider::searchWindow(void *window, qint64 processId)
{
    d->activatedWindowLook.start(static_cast<AtspiAccessible *>(window), processId, d->registry.bus());
    setSearchedProcess(processId);
}

qint64 AtspiAccessibilityProvider::processOf(void *source, const AtspiLookUpBudget &budget)
{
    auto *accessible = static_cast<AtspiAccessible *>(source);
    const QString busName = atspiBusNameOf(accessible);
    if (const qint64 known = d->registry.processOf(busName))
        return known;
    // The event came before the registry's news of the application.
    const qint64 processId = atspiProcessOf(accessible, budget);
    d->registry.noteEventSender(busName, processId);
    return processId;
}

// The bus did not tell the process in time: the event is handled again
// once it does, unless a later one of its kind came first.
void AtspiAccessibilityProvider::handleOnceProcessKnown(
    void *source, const quint64 &eventsOfItsKind, const std::function<void(void *)> &handle)
{
    auto *accessible = static_cast<AtspiAccessible *>(source);
    const auto held = std::make_shared<AtspiHandle>(accessible);
    d->registry.askProcessOf(atspiBusNameOf(accessible), [held, handle, &eventsOfItsKind, seen = eventsOfItsKind] {
        if (eventsOfItsKind == seen)
            handle(held->accessible());
    });
}

QCoro::Task<std::optional<QString>> AtspiAccessibilityProvider::selectedText(AccessibleElement element)
{
    if (element.isPasswordRole())
        co_return std::nullopt;
    const AtspiLookUpBudget budget(withinCallersBudget(focusLookUpLimit, callTimeLeft()));
    co_return AtspiTextReader(atspiAccessibleOf(element), budget).selectedText();
}

QCoro::Task<std::optional<AccessibilityProvider::TextRange>> AtspiAccessibilityProvider::selectedRange(
    AccessibleElement element)
{
    if (element.isPasswordRole())
        co_return std::nullopt;
    const AtspiLookUpBudget budget(withinCallersBudget(focusLookUpLimit, callTimeLeft()));
    co_return AtspiTextReader(atspiAccessibleOf(element), budget).selectedRange();
}

QCoro::Task<std::optional<int>> AtspiAccessibilityProvider::caretOffset(AccessibleElement element)
{
    if (element.isPasswordRole())
        co_return std::nullopt;
    const AtspiLookUpBudget budget(withinCallersBudget(elementCallLimit, callTimeLeft()));
    co_return AtspiTextReader(atspiAccessibleOf(element), budget).caretOffset();
}

QCoro::Task<std::optional<QString>> AtspiAccessibilityProvider::text(AccessibleElement element, TextRange range)
{
    if (element.isPasswordRole())
        co_return std::nullopt;
    const AtspiLookUpBudget budget(withinCallersBudget(elementCallLimit, callTimeLeft()));
    co_return AtspiTextReader(atspiAccessibleOf(element), budget).text(range);
}

AccessibilityProvider::CaretMove AtspiAccessibilityProvider::setCaretOffset(
    const AccessibleElement &element, int offset)
{
    const AtspiLookUpBudget budget(withinCallersBudget(elementCallLimit, callTimeLeft()));
    if (!budget.limitNextCall())
        return CaretMove::notMoved;
    if (AtspiTextReader(atspiAccessibleOf(element), budget).setCaretOffset(offset))
        return CaretMove::moved;
    // The request has gone out all the same: the application carries it out
    // when its turn comes.
    return budget.isSpent() ? CaretMove::unanswered : CaretMove::notMoved;
}

bool AtspiAccessibilityProvider::isSingleLine(const AccessibleElement &element)
{
    AtspiAccessible *accessible = atspiAccessibleOf(element);
    const AtspiLookUpBudget budget(withinCallersBudget(focusLookUpLimit, callTimeLeft()));
    return accessible && budget.limitNextCall() && atspiIsSingleLine(accessible);
}

void AtspiAccessibilityProvider::askRoleAgain(const AccessibleElement &element)
{
    AtspiAccessible *accessible = atspiAccessibleOf(element);
    const std::optional<QDBusConnection> &bus = d->registry.bus();
    if (!accessible || !bus) {
        tellRoleUntold(element.identity());
        return;
    }
    auto *role = new QDBusPendingCallWatcher(
        bus->asyncCall(QDBusMessage::createMethodCall(atspiBusNameOf(accessible), atspiObjectPathOf(accessible),
                           QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRole")),
            AtspiBus::callTimeoutMs),
        this);
    connect(role, &QDBusPendingCallWatcher::finished, this, [this, role, element] {
        role->deleteLater();
        const QDBusPendingReply<uint> reply = *role;
        if (reply.isError())
            tellRoleUntold(element.identity());
        else
            tellRole(atspiElementWithRole(atspiAccessibleOf(element), AtspiRole(reply.value()), element.processId()));
    });
}
