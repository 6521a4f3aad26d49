#pragma once

#include "platform/KeyEvent.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// A recorder's grab of the application's keys while it waits for a key
// press: every key press of the application goes to the handler first, and
// the global shortcuts stand aside. The shell's ShortcutRecordingSession is the real
// one; the recorders only need this much of it, and take a Factory so that
// the views never depend on the shell.
class ShortcutRecording
{
public:
    // Returns the event to pass on, or none to swallow it.
    using Handler = std::function<std::optional<KeyEvent>(const KeyEvent &event)>;
    // Makes one recorder grab; each recorder makes its own.
    using Factory = std::function<std::unique_ptr<ShortcutRecording>()>;

    virtual ~ShortcutRecording() = default;

    // Runs once each time a recording ends, for whatever reason.
    virtual void setOnEnd(std::function<void()> onEnd) = 0;
    // Does nothing while recording. `window`: the recorder's window, whose
    // deactivation or closing ends the recording; null for none.
    virtual void start(QWidget *window, Handler handler) = 0;
    // Does nothing while not recording.
    virtual void end() = 0;
    virtual bool isActive() const = 0;
};
