#pragma once

#include "expansion/ExpansionNotifier.h"
#include "platform/Workspace.h"
#include "ui/panels/ExpansionNotificationContent.h"

#include <QObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSize>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QWidget;

struct ExpansionNotificationTiming
{
    std::chrono::milliseconds subtleDisplay {1200};
    std::chrono::milliseconds popupDisplay {2500};
    std::chrono::milliseconds fadeIn {150};
    std::chrono::milliseconds fadeOut {200};
    // Time to read each word (about 200 words a minute): a notice with more
    // to say than the style's time allows stays until it can be read.
    std::chrono::milliseconds perWord {300};

    std::chrono::milliseconds display(NotificationStyle style, const ExpansionNotificationContent &notice) const;
};

// The small notice near the top of the screen after an expansion, a copy or
// failed macros. It never takes the focus and lets clicks through to the
// window below (an override-redirect window, input hint off), fades in,
// stays for the style's time (longer when its words take longer to read) and
// fades out; a newer notice takes over at any
// point, and a generation count keeps an older fade-out from hiding it.
// The screen is the one of the active window; the notice is centred in its
// free area, 20 pixels (subtle) or 30 pixels (popup) below the top.
//
// Main thread only.
class ExpansionNotificationWindowController final : public QObject, public ExpansionNotifier
{
    Q_OBJECT

public:
    using Timing = ExpansionNotificationTiming;

    static constexpr QSize subtleSize {300, 44};
    static constexpr QSize popupSize {304, 80};

    ExpansionNotificationWindowController(
        Workspace &workspace, Timing timing = {}, std::function<bool()> reduceTransparency = [] { return false; },
        QObject *parent = nullptr);
    ~ExpansionNotificationWindowController() override;

    // Style none changes nothing (a pending hide stays pending).
    void show(const Snippet &snippet, NotificationStyle style, std::optional<CopyReason> copied,
        const std::optional<QString> &errorMessage) override;
    // As a popup.
    void showUnseenField(const QString &applicationName) override;

    // None before the first notice.
    QWidget *panel() const { return m_panel.get(); }
    quint64 displayGeneration() const { return m_displayGeneration; }

private:
    void present(const ExpansionNotificationContent &content, NotificationStyle style);
    void makePanel();
    void positionPanel(NotificationStyle style);
    void hidePanel();
    int subtleWidth(const ExpansionNotificationContent &notice) const;

    Workspace &m_workspace;
    Timing m_timing;
    std::function<bool()> m_reduceTransparency;
    std::unique_ptr<QWidget> m_panel;
    QPointer<QWidget> m_content;
    QTimer m_hideTimer;
    QPropertyAnimation *m_fade = nullptr;
    quint64 m_displayGeneration = 0;
};
