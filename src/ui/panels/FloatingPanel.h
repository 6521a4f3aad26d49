#pragma once

#include "platform/Workspace.h"

#include <QTimer>

class QScreen;
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

// A small window over other applications that the keyboard drives: a tool
// window on top and on every virtual desktop, centred on the screen the user
// works on, which hands the focus back to the window that was active when it
// opened. Closing only hides it, so one panel serves every request.
class FloatingPanel : public QWidget
{
    Q_OBJECT

public:
    // `focusLimit`: how long dismiss() waits for the window manager to make
    // the earlier window active before it reports anyway.
    explicit FloatingPanel(Workspace &workspace, std::chrono::milliseconds focusLimit = std::chrono::milliseconds(500),
        QWidget *parent = nullptr);
    ~FloatingPanel() override;

    // Shows the panel in front with the keyboard focus. The first show of a
    // visit remembers the window that was active, and centres the panel on
    // its screen.
    void present();
    // Where present() places the panel: this many pixels above the centre of
    // the screen (0 unless set).
    void setRaiseAboveCentre(int pixels) { m_raiseAboveCentre = pixels; }
    // Or, when set, where `placement` puts a panel of that frame size.
    void setPlacement(std::function<QPoint(const QSize &frame)> placement) { m_placement = std::move(placement); }

    // Hides the panel and asks for the remembered window to be active again;
    // focusHandedBack() follows once it is (or the window manager took too
    // long, or nothing was remembered).
    void dismiss();

    // The window the user works in: the frontmost application, or, while
    // that is one of these panels (Quick Search chosen in the tray's panel),
    // the window that panel opened over, where a pick has to land.
    static std::optional<RunningApplication> usersWindow(const Workspace &workspace);

    // The screen showing the window of `application`; the primary screen
    // when it has none that Qt can see.
    static QScreen *screenShowing(const std::optional<RunningApplication> &application);

signals:
    // The user closed the panel (its close button, the window manager).
    void closedByUser();
    void focusHandedBack();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void centreOnScreen();
    void finishHandBack();

    Workspace &m_workspace;
    std::optional<RunningApplication> m_previous;
    QTimer m_focusLimit;
    bool m_isHandingBack = false;
    int m_raiseAboveCentre = 0;
    std::function<QPoint(const QSize &frame)> m_placement;
};
