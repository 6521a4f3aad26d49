#include "platform/linux/AtspiAccessibilityProvider.h"

#include "base/Logging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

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
const char *const focusEvent = "object:state-changed:focused";

// How long a trust probe waits for the accessibility bus launcher.
constexpr int busCallTimeoutMs = 1000;
// The time-out of every element read, also for applications that just started.
constexpr int elementCallTimeoutMs = 100;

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

bool accessibilityBusEnabled()
{
    QDBusMessage get
        = QDBusMessage::createMethodCall(a11yBusService, a11yBusPath, propertiesInterface, QStringLiteral("Get"));
    get << statusInterface << QStringLiteral("IsEnabled");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, busCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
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

AccessibleElement elementOf(AtspiAccessible *accessible)
{
    const AtspiRole role = atspi_accessible_get_role(accessible, nullptr);
    return AccessibleElement(identityOf(accessible), takeString(atspi_accessible_get_role_name(accessible, nullptr)),
        takeString(atspi_accessible_get_localized_role_name(accessible, nullptr)), role == ATSPI_ROLE_PASSWORD_TEXT,
        std::make_shared<AtspiHandle>(accessible));
}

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

    // Empty when nothing is selected.
    std::optional<QString> selectedText() const
    {
        const std::optional<AccessibilityProvider::TextRange> range = selectedRange();
        if (!range)
            return std::nullopt;
        if (range->start == range->end)
            return QString();
        GError *error = nullptr;
        gchar *text = atspi_text_get_text(m_text, range->start, range->end, &error);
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
};

AtspiAccessibilityProvider::AtspiAccessibilityProvider(QObject *parent)
    : AccessibilityProvider(parent)
    , d(std::make_unique<Private>())
{
    // The bus launcher announces changes of the session's accessibility.
    QDBusConnection::sessionBus().connect(a11yBusService, a11yBusPath, propertiesInterface,
        QStringLiteral("PropertiesChanged"), this, SIGNAL(trustMayHaveChanged()));
}

AtspiAccessibilityProvider::~AtspiAccessibilityProvider()
{
    if (d->focusListener) {
        atspi_event_listener_deregister(d->focusListener, focusEvent, nullptr);
        g_object_unref(d->focusListener);
    }
}

bool AtspiAccessibilityProvider::isTrusted()
{
    const bool trusted = displayCanRecordAndType() && accessibilityBusEnabled();
    if (trusted)
        startFocusTracking();
    else
        setFocusedElement(std::nullopt);
    return trusted;
}

void AtspiAccessibilityProvider::requestTrust()
{
    QDBusMessage set
        = QDBusMessage::createMethodCall(a11yBusService, a11yBusPath, propertiesInterface, QStringLiteral("Set"));
    set << statusInterface << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(set, busCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        if (watcher->isError())
            qCWarning(lcAccessibility) << "cannot enable accessibility:" << watcher->error().message();
        watcher->deleteLater();
        emit trustMayHaveChanged();
    });
}

void AtspiAccessibilityProvider::startFocusTracking()
{
    if (d->focusListener)
        return;
    if (atspi_init() < 0) {
        qCWarning(lcAccessibility) << "cannot reach the accessibility bus";
        return;
    }
    atspi_set_timeout(elementCallTimeoutMs, elementCallTimeoutMs);
    d->focusListener = atspi_event_listener_new(
        [](AtspiEvent *event, void *provider) {
            if (event->source)
                static_cast<AtspiAccessibilityProvider *>(provider)->handleFocusChange(
                    event->source, event->detail1 != 0);
            g_boxed_free(ATSPI_TYPE_EVENT, event);
        },
        this, nullptr);
    GError *error = nullptr;
    if (!atspi_event_listener_register(d->focusListener, focusEvent, &error)) {
        qCWarning(lcAccessibility) << "cannot listen to focus changes:" << (error ? error->message : "");
        g_clear_error(&error);
        g_clear_object(&d->focusListener);
    }
}

void AtspiAccessibilityProvider::handleFocusChange(void *source, bool focused)
{
    auto *accessible = static_cast<AtspiAccessible *>(source);
    if (focused)
        setFocusedElement(elementOf(accessible));
    else if (focusedElement() && focusedElement()->identity() == identityOf(accessible))
        setFocusedElement(std::nullopt);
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
