#include "ui/panels/ExpansionNotificationWindowController.h"

#include "ui/panels/ExpansionNotificationView.h"
#include "ui/panels/FloatingPanel.h"

#include <QScreen>
#include <QWidget>

std::chrono::milliseconds ExpansionNotificationTiming::display(
    NotificationStyle style, const ExpansionNotificationContent &notice) const
{
    const QString shown = style == NotificationStyle::Subtle
        ? notice.subtleText
        : QStringList {notice.title, notice.secondLine, notice.abbreviation, notice.preview}.join(u' ');
    const auto words = shown.split(u' ', Qt::SkipEmptyParts).size();
    const std::chrono::milliseconds reading = perWord * int(words);
    return std::max(style == NotificationStyle::Subtle ? subtleDisplay : popupDisplay, reading);
}

ExpansionNotificationWindowController::ExpansionNotificationWindowController(
    Workspace &workspace, Timing timing, std::function<bool()> reduceTransparency, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_timing(timing)
    , m_reduceTransparency(std::move(reduceTransparency))
{
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &ExpansionNotificationWindowController::hidePanel);
}

ExpansionNotificationWindowController::~ExpansionNotificationWindowController() = default;

void ExpansionNotificationWindowController::makePanel()
{
    // A tooltip window is override-redirect: the window manager neither
    // frames nor focuses it, and it shows on every desktop.
    m_panel = std::make_unique<QWidget>(nullptr,
        Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::WindowTransparentForInput);
    m_panel->setObjectName(QStringLiteral("expansion-notification-panel"));
    m_panel->setWindowTitle(QStringLiteral("Verbatix Notice"));
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
    m_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_panel->setFocusPolicy(Qt::NoFocus);
    m_panel->resize(popupSize);
    m_fade = new QPropertyAnimation(m_panel.get(), "windowOpacity", this);
}

void ExpansionNotificationWindowController::show(const Snippet &snippet, NotificationStyle style,
    std::optional<CopyReason> copied, const std::optional<QString> &errorMessage)
{
    if (style == NotificationStyle::None)
        return;
    present(ExpansionNotificationContent::of(
                snippet, copied, errorMessage, PasteChord::of(m_workspace.frontmostApplication())),
        style);
}

void ExpansionNotificationWindowController::showUnseenField(const QString &applicationName)
{
    present(ExpansionNotificationContent::unseenField(applicationName), NotificationStyle::Popup);
}

void ExpansionNotificationWindowController::present(const ExpansionNotificationContent &notice, NotificationStyle style)
{
    ++m_displayGeneration;
    m_hideTimer.stop();
    if (!m_panel)
        makePanel();
    const QSize size = style == NotificationStyle::Subtle
        ? QSize(subtleWidth(notice), subtleSize.height())
        : QSize(
            popupSize.width(), ExpansionNotificationView::popupHeight(notice, popupSize.width(), popupSize.height()));
    m_panel->setFixedSize(size);
    delete m_content.data();
    auto *content = new ExpansionNotificationView(notice, style, m_reduceTransparency(), m_panel.get());
    content->setGeometry(m_panel->rect());
    content->show();
    m_content = content;
    // No shadow: the window takes the outline's shape.
    m_panel->setMask(QRegion(content->outline().toFillPolygon().toPolygon()));
    m_panel->setAccessibleName(content->content().accessibleText);
    positionPanel(style);

    m_fade->stop();
    m_panel->setWindowOpacity(0);
    m_panel->show();
    m_panel->raise();
    m_fade->setDuration(int(m_timing.fadeIn.count()));
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->start();
    m_hideTimer.start(m_timing.display(style, notice));
}

int ExpansionNotificationWindowController::subtleWidth(const ExpansionNotificationContent &notice) const
{
    // The capsule grows to show its line whole, within the screen.
    int width = std::max(subtleSize.width(), ExpansionNotificationView::subtleWidth(notice));
    if (const QScreen *screen = FloatingPanel::screenShowing(m_workspace.frontmostApplication()))
        width = std::min(width, screen->availableGeometry().width() - 40);
    return width;
}

void ExpansionNotificationWindowController::positionPanel(NotificationStyle style)
{
    QScreen *screen = FloatingPanel::screenShowing(m_workspace.frontmostApplication());
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const int gap = style == NotificationStyle::Subtle ? 20 : 30;
    m_panel->move(available.x() + (available.width() - m_panel->width()) / 2, available.y() + gap);
}

void ExpansionNotificationWindowController::hidePanel()
{
    if (!m_panel || !m_panel->isVisible())
        return;
    const quint64 generation = m_displayGeneration;
    m_fade->stop();
    m_fade->setDuration(int(m_timing.fadeOut.count()));
    m_fade->setEasingCurve(QEasingCurve::InCubic);
    m_fade->setStartValue(m_panel->windowOpacity());
    m_fade->setEndValue(0.0);
    // Once per fade-out; a newer notice owns the panel when the count moved.
    connect(
        m_fade, &QPropertyAnimation::finished, this,
        [this, generation] {
            if (m_panel && generation == m_displayGeneration)
                m_panel->hide();
        },
        Qt::SingleShotConnection);
    m_fade->start();
}
