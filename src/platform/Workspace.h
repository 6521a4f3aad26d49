#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// A running application as the workspace reports it.
struct RunningApplication
{
    // The XDG desktop-entry id ("org.gnome.TextEditor"), which stands for the
    // application's bundle identifier everywhere; the window class when the
    // window names no desktop entry.
    QString bundleId;
    // The application's name as the desktop shows it, in the user's language
    // ("Text Editor"): its desktop entry's name, else the window class.
    QString name {};
    // 0 when the window does not tell.
    qint64 processId = 0;
    // A terminal emulator, where Ctrl+V types a control character instead of
    // pasting.
    bool isTerminalEmulator = false;
    // The application's window that was active, where activate() hands the
    // focus back; 0 when unknown.
    quint64 windowId = 0;

    friend bool operator==(const RunningApplication &, const RunningApplication &) = default;
};

// An application as a list of applications to choose from shows it.
struct ApplicationListing
{
    // The id frontmostApplication() gives the application's windows.
    QString bundleId;
    // Its name in the user's language.
    QString name;
    // An icon-theme name or an absolute path; empty when none is named.
    QString iconName;
    // A running application's own window icon, for when the named icon is
    // missing; null otherwise.
    QImage windowIcon;
};

// The frontmost application and its changes, and the two requests our
// floating panels make of the window manager.
class Workspace : public QObject
{
    Q_OBJECT

public:
    ~Workspace() override;

    // None while no window is active or the active window names no
    // application. Follows the active window, also within one application.
    const std::optional<RunningApplication> &frontmostApplication() const { return m_frontmost; }
    // Whether the frontmost application is this program: one of its own
    // windows is active. Decided as the frontmost application changes, so
    // that the keys that ask (every one) find it ready.
    bool isOwnApplicationFrontmost() const { return m_isOwnApplicationFrontmost; }

    // A client holds the keyboard grab (a prompt that takes the keyboard, an
    // open menu): keys go to its window, whichever window is active. False
    // where this cannot be watched. Told by the focus events such a grab
    // causes; a grab of one keyboard device, which causes none, is the
    // hold's to find (UserKeyboardHold::Taken::deviceGrabbedElsewhere).
    bool isKeyboardGrabbed() const { return m_isKeyboardGrabbed; }
    // Brings isKeyboardGrabbed() up to every grab the display has started
    // so far (one that began a moment ago may not have been told yet),
    // waiting a few milliseconds at most. Main thread.
    virtual void catchUpOnKeyboardGrabs() { }
    // Called before a grab is told, to hand over the keys the display
    // recorded before it: keys and focus changes come in recordings of their
    // own, read apart, and a key typed just before a grab must not be judged
    // as typed into it. Main thread; it waits for the key recording a round
    // trip's time as a rule, under a ceiling of its own.
    void setCatchUpOnKeysBeforeGrab(std::function<void()> catchUp) { m_catchUpOnKeys = std::move(catchUp); }

    // Asks for the application's window to come forward with the keyboard
    // focus, as a pager would, so that focus-stealing prevention lets it
    // through. Does nothing without a window id; whether the window manager
    // obeys is its own business.
    virtual void activate(const RunningApplication &application) = 0;

    // Shows one of our top-level windows on every virtual desktop. Window
    // managers forget this when a window is hidden, so it is asked again on
    // every show.
    virtual void keepOnAllDesktops(quint64 window) = 0;

    // Whether the application has gone since it was reported: its process
    // ended or its window closed. An application that named neither counts
    // as still there.
    virtual bool isTerminated(const RunningApplication &application) const = 0;

    // One entry per top-level window the window manager lists, in its
    // order: an application with two windows is there twice.
    virtual QList<ApplicationListing> runningApplications() = 0;

    // The installed applications a user may be shown, read afresh on each
    // call. Safe on any thread: it shares no state with the workspace.
    virtual QList<ApplicationListing> installedApplications() const = 0;

signals:
    // Another application is frontmost (a switch between windows of one
    // application is not a change of application).
    void frontmostApplicationChanged();

protected:
    explicit Workspace(QObject *parent = nullptr);

    // Stores the application with its active window, and signals when the
    // application differs from the last one.
    void setFrontmostApplication(std::optional<RunningApplication> application);
    void setKeyboardGrabbed(bool isGrabbed);
    // The keys before a grab are being handed over: the focus changes after
    // it wait to be read in their turn.
    bool isCatchingUpOnKeys() const { return m_isCatchingUpOnKeys; }

private:
    std::optional<RunningApplication> m_frontmost;
    bool m_isOwnApplicationFrontmost = false;
    bool m_isKeyboardGrabbed = false;
    std::function<void()> m_catchUpOnKeys;
    bool m_isCatchingUpOnKeys = false;
};
