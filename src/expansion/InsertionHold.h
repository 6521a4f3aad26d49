#pragma once

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

class InsertionPacer;
class UserKeyboardHold;

// One insertion's hold of the user's keys and the run's one reckoning of its
// end: the run ends the hold itself, before a span of its own keys or waits
// that the hold would not outlast with room for the key after it, so that
// the hold's ceiling (its safety net) never falls inside one. The room is
// reckoned at the display's slowest answer to the insertion's keys.
//
// take() runs on the main thread, in the run's first hop through the gate;
// letGo() on either thread (the paste key goes out in a main-thread turn,
// see InsertionKeys); everything else on the run's thread, or in a hop it
// waits for.
class InsertionHold
{
public:
    // `ceiling` is the longest the hold lasts; `clock` is the inserter's;
    // `afterTaken` (tests only) runs on the main thread once the keys are
    // held.
    InsertionHold(UserKeyboardHold *hold, std::chrono::milliseconds ceiling, InsertionPacer &pacer,
        const QElapsedTimer &clock, const std::function<void()> &afterTaken);

    // From the first write to the end of the run, or to a key near the
    // hold's ceiling. Main thread.
    void take();
    // Whether the user's keys are held now.
    bool isHeld() const { return m_held; }
    // When the hold began, on the inserter's clock; none when the user's keys
    // were not held. Kept after the hold has let them go.
    std::optional<std::chrono::milliseconds> heldFrom() const { return m_heldFrom; }
    // The keys were held and have been let go already.
    bool wasLetGo() const { return m_heldFrom && !m_held; }
    // Another program holds one of the user's keyboard devices itself (a
    // device grab, which no focus event tells): the keys would go to it.
    // A grab of the keyboard's focus (a prompt, a menu) is the workspace's
    // to tell (Workspace::isKeyboardGrabbed()).
    bool deviceGrabbedElsewhere() const { return m_deviceGrabbedElsewhere; }

    // A span of the run's ends while the hold has at least this much time
    // left, or the display's slowest answer to this insertion where that is
    // more: far more than the key after it, or the letting go, takes to
    // reach the display.
    static constexpr std::chrono::milliseconds roomForTheNextKey {100};

    // The display took `took` to answer one of this insertion's batches of
    // keys. The run's thread, or the main thread in a hop the run's thread
    // waits for (the paste key).
    void noteAnswer(std::chrono::milliseconds took);
    // The display's slowest answer to this insertion's keys so far, at least
    // `least`: on a busy machine one takes many times a key's pace.
    std::chrono::milliseconds slowestAnswer(std::chrono::milliseconds least = {}) const;
    // Whether the hold will still hold the user's keys after the span, with
    // room left for the key after it.
    bool lastsFor(std::chrono::milliseconds span) const;
    // Whether a key may still go out within the hold.
    bool hasRoomForAKey() const { return lastsFor({}); }
    // The longest span the hold still lasts for, by the run's reckoning; none
    // when it does not hold the keys.
    std::optional<std::chrono::milliseconds> timeForASpan() const;
    // Ends the hold before a span it would not outlast; `before` names the
    // span in the log.
    void letGoUnlessHeldFor(std::chrono::milliseconds span, const char *before);
    // The keys held meanwhile follow the run's keys now.
    void letGo();
    // A pause of the run's, for the application or between its keys: a hold
    // that would not outlast it and the letting go ends first, so that its
    // ceiling never falls inside the pause.
    void pause(std::chrono::milliseconds duration);
    // Runs `work` on the main thread through the gate, which drops it when
    // the main thread has not started it within `limit`. While the keys are
    // held, a main thread busy elsewhere for longer than the hold lasts ends
    // the hold before the work starts, and the wait goes on: the hold's
    // ceiling never falls inside the wait. The run's thread.
    bool runOnMain(const std::function<void()> &work, std::chrono::milliseconds limit);

private:
    UserKeyboardHold *m_hold;
    std::chrono::milliseconds m_ceiling;
    InsertionPacer &m_pacer;
    const QElapsedTimer &m_clock;
    const std::function<void()> &m_afterTaken;
    // Written by take() on the main thread and by letGo() on either: atomic.
    std::atomic<bool> m_held = false;
    // Written once, by take() on the main thread; the run's thread reads them
    // after the gate has handed the hop back.
    // When the hold reaches its ceiling, on the pacer's clock.
    std::chrono::milliseconds m_endsAt {};
    std::optional<std::chrono::milliseconds> m_heldFrom;
    bool m_deviceGrabbedElsewhere = false;
    // Written and read on the run's thread and in the hops it waits for.
    std::chrono::milliseconds m_slowestAnswer {0};
};
