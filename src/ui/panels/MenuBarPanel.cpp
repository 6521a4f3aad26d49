#include "ui/panels/MenuBarPanel.h"

#include "expansion/AccessibilityService.h"
#include "ui/panels/MenuBarListModel.h"
#include "ui/panels/MenuBarStatusSource.h"
#include "ui/panels/MenuBarView.h"
#include "ui/panels/QuickSearchPanelDelegate.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// A click on the icon arrives after the panel lost the activation to it.
constexpr qint64 closingClickMs = 400;

} // namespace

MenuBarPanel::MenuBarPanel(Collaborators collaborators, QWidget *parent)
    : FloatingPanel(collaborators.workspace, std::chrono::milliseconds(500), parent)
    , m_collaborators(std::move(collaborators))
    , m_model(std::make_unique<MenuBarListModel>(m_collaborators.store))
    , m_view(new MenuBarView(*m_model, m_collaborators.reduceTransparency, this))
{
    setObjectName(QStringLiteral("menu-bar-panel"));
    // Apart from the main window's "Verbatix".
    setWindowTitle(QStringLiteral("Verbatix Menu"));
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_view);
    setPlacement([this](const QSize &frame) {
        const QScreen *screen = iconScreen();
        return screen ? position(frame, m_iconGeometry, screen->availableGeometry()) : pos();
    });

    new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { closePanel(Closing::Dismiss); });
    m_closer = std::make_unique<QuickSearchPanelDelegate>(*this, [this] {
        m_model->setShown(false);
        // Not closed on purpose: a click elsewhere took the activation,
        // maybe the click on the icon that is still to arrive.
        if (!std::exchange(m_isClosingOnPurpose, false))
            m_sinceClosed.start();
    });
    // A command leaves the panel open: pausing shows its new state in place,
    // and a window a command opens takes the activation, which closes it.
    connect(m_view, &MenuBarView::commandChosen, this,
        [this](MenuBarCommands::Action action) { m_collaborators.actions.run(action); });
    connect(m_view, &MenuBarView::snippetChosen, this, [this](const Snippet &snippet) { activate(snippet); });

    connect(&m_collaborators.status, &MenuBarStatusSource::changed, this,
        [this] { m_view->setStatus(m_collaborators.status.status()); });
    m_view->setStatus(m_collaborators.status.status());
}

MenuBarPanel::~MenuBarPanel() = default;

QPoint MenuBarPanel::position(const QSize &size, const QRect &icon, const QRect &available)
{
    const int rightmost = std::max(available.left(), available.left() + available.width() - size.width());
    const int lowest = std::max(available.top(), available.top() + available.height() - size.height());
    if (icon.isEmpty())
        return {available.left() + (available.width() - size.width()) / 2, available.top()};
    const int x = std::clamp(icon.center().x() - size.width() / 2, available.left(), rightmost);
    const bool isLow = icon.center().y() > available.center().y();
    const int y = isLow ? icon.top() - size.height() : icon.bottom() + 1;
    return {x, std::clamp(y, available.top(), lowest)};
}

QScreen *MenuBarPanel::iconScreen() const
{
    QScreen *screen = m_iconGeometry.isEmpty() ? nullptr : QGuiApplication::screenAt(m_iconGeometry.center());
    return screen ? screen : QGuiApplication::primaryScreen();
}

void MenuBarPanel::closePanel(Closing closing)
{
    if (!isVisible())
        return;
    m_isClosingOnPurpose = true;
    if (closing == Closing::Dismiss)
        dismiss();
    else
        hide();
}

void MenuBarPanel::toggle(const QRect &iconGeometry)
{
    if (isVisible()) {
        closePanel(Closing::Dismiss);
        return;
    }
    if (m_sinceClosed.isValid() && m_sinceClosed.elapsed() < closingClickMs) {
        m_sinceClosed.invalidate();
        return;
    }
    m_iconGeometry = iconGeometry;
    m_cameFrom = m_collaborators.workspace.frontmostApplication();
    m_view->setStatus(m_collaborators.status.status());
    if (const QScreen *screen = iconScreen())
        m_view->setScreenHeight(screen->availableGeometry().height());
    m_model->refresh();
    m_model->setShown(true);
    // The view fixes its own size only when its layout runs, which Qt posts
    // for later and skips while the panel is hidden; the panel takes its size
    // from the view's, so the view goes first, or the panel would open at the
    // height of its last opening, placed for it, and then change.
    m_view->layout()->activate();
    adjustSize();
    present();
    m_view->focusFirstSnippet();
}

QCoro::Task<> MenuBarPanel::activate(Snippet snippet)
{
    // Read before the panel closes and the focus moves; the panel may be
    // gone once the focus is back.
    const ActivateSnippet activateSnippet = m_collaborators.activateSnippet;
    const ActivateSnippet copySnippet = m_collaborators.copySnippet;
    const bool isGranted = m_collaborators.accessibility.isAccessibilityEnabled();
    closePanel(Closing::Hide);
    bool isBack = false;
    if (const std::optional<RunningApplication> cameFrom = std::exchange(m_cameFrom, std::nullopt)) {
        const FocusHandBack handBack {
            m_collaborators.workspace, m_collaborators.accessibility, m_collaborators.handBack};
        isBack = co_await handBack.to(*cameFrom, this);
    }
    // Without the grant the snippet is copied, wherever the focus went; with
    // it, a window that did not come back gets it on the clipboard.
    if (!isBack && isGranted) {
        if (copySnippet)
            co_await copySnippet(std::move(snippet));
        co_return;
    }
    co_await activateSnippet(std::move(snippet));
}
