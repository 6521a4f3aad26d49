#pragma once

#include "platform/AccessibleElement.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AtspiBusFocusWalk;
class AtspiFocusWalk;
class AtspiIndexDescent;
class QDBusPendingCallWatcher;
typedef struct _AtspiAccessible AtspiAccessible;

// Searches a window just activated for its focused element, for a toolkit
// that announces no focus when its window opens. Such a window may not have
// published its elements yet (GTK 4.8 takes about a second on a busy
// desktop, and over three when every core is busy), and an application that
// is still starting answers in bursts, busy for most of a second at a time:
// nothing here waits for it on the main thread longer than a short slice,
// and an answer that comes late is still used. Until the window has an
// element under it, it is only asked how many it has. Then it is walked over
// the bus without waiting for answers, and the way down to the focused
// element taken with libatspi a child at a time, in slices; without the bus
// it is walked with libatspi in slices. Slices and passes come a short pause
// apart, for at most ten seconds. One search at a time; lives on the main
// thread.
class AtspiActivatedWindowLook final : public QObject
{
    Q_OBJECT

public:
    // `found` takes the focused element when the search finds it.
    explicit AtspiActivatedWindowLook(std::function<void(const AccessibleElement &)> found, QObject *parent = nullptr);
    ~AtspiActivatedWindowLook() override;

    // Starts searching the window of the process, replacing any search; the
    // first slice runs after a pause, so that it gets a turn of its own. The
    // window's elements are counted over `bus`; without it the window is
    // walked from the start.
    void start(AtspiAccessible *window, qint64 processId, const std::optional<QDBusConnection> &bus);
    // Ends the search and tells that it ended; safe when none runs.
    void stop();
    // Ends the search only, for one that goes on in another window or ends later.
    void drop();
    // The process whose window is searched; 0 when none is.
    qint64 process() const { return m_process; }

Q_SIGNALS:
    // The search gave up, found the focus or was stopped.
    void ended();

private:
    void lookOn();
    // Asks the window how many elements it has; looks further once it has any.
    void askForElements();
    void takeElementCount(QDBusPendingCallWatcher *answer);
    void takeFocusPath(const QList<int> &indexPath, const QString &path, quint32 role);
    void descend();
    // Asks for the child the descent stopped at without waiting: the answer
    // tells that the application answers again.
    void awaitApplication();
    void takeApplicationAnswer(QDBusPendingCallWatcher *answer);
    void walkOn();
    void tellFound(const AccessibleElement &element);
    void sendCall(QDBusMessage call, void (AtspiActivatedWindowLook::*take)(QDBusPendingCallWatcher *));
    std::chrono::milliseconds timeLooked() const;
    // Pauses before the next look, or gives up once the search took too long.
    void pauseOrGiveUp(std::chrono::milliseconds pause);

    std::function<void(const AccessibleElement &)> m_found;
    AtspiAccessible *m_window = nullptr;
    // Over the bus where there is one; else walked with libatspi's calls.
    std::unique_ptr<AtspiBusFocusWalk> m_busWalk;
    std::unique_ptr<AtspiFocusWalk> m_walk;
    std::unique_ptr<AtspiIndexDescent> m_descent;
    // Where the descent goes, as the walk found it.
    QString m_focusPath;
    quint32 m_focusRole = 0;
    qint64 m_process = 0;
    std::chrono::steady_clock::time_point m_activatedAt;
    QTimer m_pause;
    std::optional<QDBusConnection> m_bus;
    // The window's application on the bus, and the window's object there.
    QString m_windowService;
    QString m_windowPath;
    bool m_hasElements = false;
    // The question asked and not answered yet; dropped with the search.
    QPointer<QDBusPendingCallWatcher> m_question;
};
