#include "ui/panels/PreferencesView.h"

#include "platform/Updater.h"
#include "ui/library/ShortcutRecording.h"
#include "ui/library/Theme.h"
#include "ui/panels/AdvancedTab.h"
#include "ui/panels/ExpansionTab.h"
#include "ui/panels/GeneralTab.h"
#include "ui/panels/PreferenceControls.h"
#include "ui/panels/UpdateViewModels.h"
#include "ui/panels/UpdateViews.h"

#include <QKeyEvent>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

PreferencesView::PreferencesView(Collaborators collaborators, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_collaborators(std::move(collaborators))
{
    setObjectName(QStringLiteral("preferences"));
    setWindowTitle(tr("Preferences"));
    Collaborators &c = m_collaborators;

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("preferences-tabs"));
    m_tabs->addTab(
        new GeneralTab({c.settings, c.snippets, c.loginItem, c.characterForKeyCode, c.shortcutGrab}, c.makeRecording()),
        Theme::symbol(QStringLiteral("preferences-system"), QStyle::SP_ComputerIcon), tr("General"));
    m_tabs->addTab(new ExpansionTab({c.settings, c.accessibility, c.openAccessibilitySettings}),
        Theme::symbol(QStringLiteral("input-keyboard"), QStyle::SP_FileDialogDetailedView), tr("Expansion"));
    m_tabs->addTab(new SyncTab({c.settings, c.sync, c.backup}),
        Theme::symbol(QStringLiteral("folder-remote"), QStyle::SP_DriveNetIcon), tr("Sync"));
    // Without an update source there is nothing the two switches could
    // change: the tab would promise a service that is not there.
    if (c.updater.hasUpdateSource()) {
        m_updates = new UpdateSettingsView;
        m_tabs->addTab(
            m_updates, Theme::symbol(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload), tr("Updates"));
    }
    m_tabs->addTab(new AdvancedTab({c.settings, c.loginItem}),
        Theme::symbol(QStringLiteral("preferences-other"), QStyle::SP_FileDialogListView), tr("Advanced"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
}

QSize PreferencesView::fittedSize() const
{
    // What the tab widget puts around a page: its tab bar and frame.
    QSize largestPage;
    for (int tab = 0; tab < m_tabs->count(); ++tab)
        largestPage = largestPage.expandedTo(m_tabs->widget(tab)->sizeHint());
    const QSize chrome = m_tabs->sizeHint() - largestPage;
    // Every tab's title shows, with no scroll buttons on the bar.
    QSize page = smallestSize.expandedTo(QSize(m_tabs->tabBar()->sizeHint().width(), 0)) - chrome;
    for (int tab = 0; tab < m_tabs->count(); ++tab) {
        const QWidget *content = m_tabs->widget(tab);
        const auto *form = content->findChild<PreferenceForm *>();
        page = page.expandedTo(form ? form->contentSize(page.width()) : content->sizeHint());
    }
    return page + chrome;
}

void PreferencesView::showEvent(QShowEvent *event)
{
    // The updater keeps the two settings; each opening shows its values.
    if (m_updates)
        m_updates->setViewModel(std::make_unique<UpdateSettingsViewModel>(m_collaborators.updater));
    // Sized, before it is mapped, to what the tabs need now (the desktop's
    // font, a sync error); a size the user chose larger later stays.
    const QSize screenSize = screen() ? screen()->availableSize() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumSize(smallestSize.boundedTo(screenSize));
    const QSize kept = std::exchange(m_isFirstShow, false) ? QSize() : size();
    resize(kept.expandedTo(fittedSize()).boundedTo(screenSize));
    QWidget::showEvent(event);
}

void PreferencesView::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window as its close button does; a field or an open
    // list that uses Escape itself takes it first.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
