#include "platform/linux/AtspiActivatedWindowLook.h"

#include "platform/AccessibilityProvider.h"
#include "platform/linux/AtspiActiveWindows.h"
#include "platform/linux/AtspiBusFocusWalk.h"
#include "platform/linux/AtspiElements.h"
#include "platform/linux/AtspiFocusWalk.h"
#include "platform/linux/AtspiIndexDescent.h"
#include "platform/linux/AtspiLogging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <algorithm>
#include <utility>

namespace {

// A slice holds the main thread well under 50 ms: on a busy desktop the
// thread also waits tens of milliseconds for a CPU before and after it. The
// pause keeps the share of the time spent walking as it was with slices
// twice as long.
constexpr std::chrono::milliseconds sliceLength {20};
constexpr std::chrono::milliseconds pauseBetweenSlices {5};
// A window whose focus a pass over the bus did not find is asked again after
// this long: a pass asks its application hundreds of questions at once.
constexpr std::chrono::milliseconds pauseBetweenPasses {50};
constexpr std::chrono::milliseconds searchLimit = AccessibilityProvider::focusSearchLimit;

} // namespace

AtspiActivatedWindowLook::AtspiActivatedWindowLook(
    std::function<void(const AccessibleElement &)> found, QObject *parent)
    : QObject(parent)
    , m_found(std::move(found))
{
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &AtspiActivatedWindowLook::lookOn);
}

AtspiActivatedWindowLook::~AtspiActivatedWindowLook()
{
    drop();
}

void AtspiActivatedWindowLook::start(
    AtspiAccessible *window, qint64 processId, const std::optional<QDBusConnection> &bus)
{
    drop();
    m_window = ATSPI_ACCESSIBLE(g_object_ref(window));
    m_process = processId;
    m_activatedAt = std::chrono::steady_clock::now();
    m_bus = bus;
    m_windowService = atspiBusNameOf(window);
    m_windowPath = atspiObjectPathOf(window);
    const bool canAsk = m_bus && !m_windowService.isEmpty() && !m_windowPath.isEmpty();
    m_hasElements = !canAsk;
    if (canAsk) {
        m_busWalk
            = std::make_unique<AtspiBusFocusWalk>(*m_bus, m_windowService, m_windowPath, atspiWindowWalkElementLimit);
        connect(m_busWalk.get(), &AtspiBusFocusWalk::found, this, &AtspiActivatedWindowLook::takeFocusPath);
        connect(m_busWalk.get(), &AtspiBusFocusWalk::passEnded, this, [this] { pauseOrGiveUp(pauseBetweenPasses); });
    }
    m_pause.start(pauseBetweenSlices);
}

void AtspiActivatedWindowLook::lookOn()
{
    if (!m_window)
        return;
    if (!m_hasElements)
        askForElements();
    else if (m_descent)
        descend();
    else if (m_busWalk)
        m_busWalk->startPass(std::max(searchLimit - timeLooked(), std::chrono::milliseconds(1)));
    else
        walkOn();
}

void AtspiActivatedWindowLook::sendCall(
    QDBusMessage call, void (AtspiActivatedWindowLook::*take)(QDBusPendingCallWatcher *))
{
    // Waited for as long as the search lasts: a late answer is still one.
    const auto timeLeft = std::max(searchLimit - timeLooked(), std::chrono::milliseconds(1));
    m_question = new QDBusPendingCallWatcher(m_bus->asyncCall(call, int(timeLeft.count())), this);
    connect(m_question, &QDBusPendingCallWatcher::finished, this, [this, take](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        m_question = nullptr;
        (this->*take)(answer);
    });
}

void AtspiActivatedWindowLook::askForElements()
{
    sendCall(atspiChildCountQuestion(m_windowService, m_windowPath), &AtspiActivatedWindowLook::takeElementCount);
}

void AtspiActivatedWindowLook::takeElementCount(QDBusPendingCallWatcher *answer)
{
    // An application that does not tell its count is looked through as before.
    m_hasElements = atspiChildCountIn(answer->reply()).value_or(1) > 0;
    if (m_hasElements) {
        qCDebug(lcAccessibility) << "a window of process" << m_process << "has elements after" << timeLooked().count()
                                 << "ms";
        lookOn();
    } else
        pauseOrGiveUp(pauseBetweenSlices);
}

void AtspiActivatedWindowLook::takeFocusPath(const QList<int> &indexPath, const QString &path, quint32 role)
{
    m_descent = std::make_unique<AtspiIndexDescent>(m_window, indexPath);
    m_focusPath = path;
    m_focusRole = role;
    descend();
}

void AtspiActivatedWindowLook::descend()
{
    AtspiIndexDescent::Step step = AtspiIndexDescent::Step::cut;
    {
        const AtspiLookUpBudget budget(sliceLength);
        step = m_descent->descendOn(budget);
    }
    if (step == AtspiIndexDescent::Step::cut) {
        awaitApplication();
        return;
    }
    // The window changed since it was asked: asked again.
    if (step == AtspiIndexDescent::Step::lost || atspiObjectPathOf(m_descent->current()) != m_focusPath) {
        m_descent.reset();
        pauseOrGiveUp(pauseBetweenSlices);
        return;
    }
    tellFound(atspiElementWithRole(m_descent->current(), AtspiRole(m_focusRole), m_process));
}

void AtspiActivatedWindowLook::awaitApplication()
{
    QDBusMessage child = atspiAccessibleCall(
        m_windowService, atspiObjectPathOf(m_descent->current()), QStringLiteral("GetChildAtIndex"));
    child << m_descent->nextIndex();
    sendCall(child, &AtspiActivatedWindowLook::takeApplicationAnswer);
}

void AtspiActivatedWindowLook::takeApplicationAnswer(QDBusPendingCallWatcher *)
{
    // It answers now: the descent goes on at the next turn.
    pauseOrGiveUp(std::chrono::milliseconds::zero());
}

void AtspiActivatedWindowLook::walkOn()
{
    if (!m_walk)
        m_walk = std::make_unique<AtspiFocusWalk>(m_window, atspiWindowWalkElementLimit);
    AtspiAccessible *focused = nullptr;
    {
        const AtspiLookUpBudget budget(sliceLength);
        focused = m_walk->walkOn(budget);
    }
    if (!focused) {
        pauseOrGiveUp(pauseBetweenSlices);
        return;
    }
    const AccessibleElement element = atspiElementOf(focused, m_process);
    g_object_unref(focused);
    tellFound(element);
}

void AtspiActivatedWindowLook::tellFound(const AccessibleElement &element)
{
    qCDebug(lcAccessibility) << "found the focus of a window of process" << m_process << "after" << timeLooked().count()
                             << "ms";
    m_found(element);
    stop();
}

std::chrono::milliseconds AtspiActivatedWindowLook::timeLooked() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_activatedAt);
}

void AtspiActivatedWindowLook::pauseOrGiveUp(std::chrono::milliseconds pause)
{
    const std::chrono::milliseconds looked = timeLooked();
    if (looked < searchLimit) {
        m_pause.start(pause);
        return;
    }
    qCDebug(lcAccessibility) << "no focus found in a window of process" << m_process << "in" << looked.count() << "ms";
    stop();
}

void AtspiActivatedWindowLook::stop()
{
    drop();
    emit ended();
}

void AtspiActivatedWindowLook::drop()
{
    m_pause.stop();
    // Its answer would belong to this search.
    delete m_question;
    m_descent.reset();
    m_busWalk.reset();
    m_walk.reset();
    if (m_window)
        g_object_unref(std::exchange(m_window, nullptr));
    m_process = 0;
}
