#include "app/ApplicationMenus.h"

#include "app/ApplicationViewState.h"
#include "base/NotificationBus.h"
#include "expansion/ExpansionEngine.h"
#include "platform/Updater.h"
#include "storage/SettingsStore.h"
#include "ui/panels/UpdateViews.h"

#include <QCoreApplication>
#include <QMenuBar>

namespace {

using Sheet = ApplicationViewState::Sheet;

QAction *addItem(
    QMenu *menu, const QString &title, const char *name, const QKeySequence &shortcut, std::function<void()> action)
{
    QAction *item = menu->addAction(title);
    item->setObjectName(QLatin1StringView(name));
    item->setShortcut(shortcut);
    QObject::connect(item, &QAction::triggered, menu, [action = std::move(action)] { action(); });
    return item;
}

std::function<void()> post(const QString &notification)
{
    return [notification] { NotificationBus::shared().post(notification); };
}

std::function<void()> show(ApplicationViewState &state, Sheet sheet)
{
    return [&state, sheet] { state.setShown(sheet, true); };
}

// Qt would show Super as "Meta"; a menu text holding a tab shows what
// follows it in place of the key sequence, so the desktop's names are shown.
void showSearchShortcut(QAction &search, const SettingsStore &settings)
{
    const KeyboardShortcut &shortcut = settings.settings().globalSearchShortcut;
    const std::optional<QKeyCombination> keys = shortcut.menuShortcut(KeyboardShortcut::currentLayoutCharacter);
    search.setShortcut(keys ? QKeySequence(*keys) : QKeySequence());
    const QString shown = shortcut.displayString(KeyboardShortcut::currentLayoutCharacter);
    search.setText(QStringLiteral("Search Snippets...") + (shown.isEmpty() ? QString() : u'\t' + shown));
}

void addApplicationMenu(QMenuBar &bar, const ApplicationMenus::Collaborators &c)
{
    QMenu *menu = bar.addMenu(QStringLiteral("Verbatix"));
    menu->setObjectName(QStringLiteral("menu-verbatix"));
    // Where the package manager brings new versions there is no check to offer.
    if (c.updater.hasUpdateSource())
        CheckForUpdatesView::addTo(*menu, c.updater);

    ExpansionEngine &engine = c.engine;
    QAction *pause = addItem(menu, QString(), "menu-toggle-expansion", QKeySequence(QStringLiteral("Ctrl+Shift+E")),
        [&engine] { engine.isRunning() ? engine.stop() : engine.start(); });
    const auto retitle = [pause, &engine] {
        pause->setText(engine.isRunning() ? QStringLiteral("Pause Expansion") : QStringLiteral("Resume Expansion"));
    };
    retitle();
    QObject::connect(&engine, &ExpansionEngine::isRunningChanged, pause, retitle);
    menu->addSeparator();

    // Spelled out: Qt's standard Preferences key is empty on Linux desktops.
    addItem(menu, QStringLiteral("Preferences..."), "menu-preferences", QKeySequence(QStringLiteral("Ctrl+,")),
        c.showPreferences);
    addItem(menu, QStringLiteral("Quit Verbatix"), "menu-quit", QKeySequence::Quit, c.quit);
}

void addFileMenu(QMenuBar &bar, const ApplicationMenus::Collaborators &c)
{
    QMenu *menu = bar.addMenu(QStringLiteral("File"));
    menu->setObjectName(QStringLiteral("menu-file"));
    if (c.newSnippet) {
        menu->addAction(c.newSnippet);
        menu->addSeparator();
    }
    addItem(menu, QStringLiteral("Duplicate Snippet"), "menu-duplicate-snippet", QKeySequence(QStringLiteral("Ctrl+D")),
        post(Notifications::duplicateSnippet));
    // Delete acts in the snippet list only, which handles it itself: shown
    // here, it must not fire where text fields take it (or Ctrl+Backspace,
    // their delete-previous-word).
    QAction *remove = addItem(menu, QStringLiteral("Delete Snippet"), "menu-delete-snippet", QKeySequence::Delete,
        post(Notifications::deleteSnippet));
    remove->setShortcutContext(Qt::WidgetShortcut);
    menu->addSeparator();
    addItem(menu, QStringLiteral("Quick Create Snippet..."), "menu-quick-create",
        QKeySequence(QStringLiteral("Ctrl+Shift+N")), c.openQuickCreate);
    addItem(menu, QStringLiteral("Find..."), "menu-find", QKeySequence(QStringLiteral("Ctrl+F")),
        post(Notifications::focusSearch));
    QAction *search = addItem(menu, QString(), "menu-search-snippets", QKeySequence(), c.openQuickSearch);
    showSearchShortcut(*search, c.settings);
    QObject::connect(&c.settings, &SettingsStore::settingsChanged, search,
        [search, &settings = c.settings] { showSearchShortcut(*search, settings); });
    menu->addSeparator();
    addItem(menu, QStringLiteral("Import Snippets..."), "menu-import", QKeySequence(QStringLiteral("Ctrl+Shift+I")),
        show(c.viewState, Sheet::Import));
    addItem(menu, QStringLiteral("Export Snippets..."), "menu-export", QKeySequence(QStringLiteral("Ctrl+Alt+E")),
        show(c.viewState, Sheet::Export));
    menu->addSeparator();
    addItem(menu, QStringLiteral("Statistics..."), "menu-statistics", QKeySequence(QStringLiteral("Ctrl+Alt+S")),
        c.showStatistics ? c.showStatistics : show(c.viewState, Sheet::Statistics));
}

void addHelpMenu(QMenuBar &bar, const ApplicationMenus::Collaborators &c)
{
    QMenu *menu = bar.addMenu(QStringLiteral("Help"));
    menu->setObjectName(QStringLiteral("menu-help"));
    addItem(menu, QStringLiteral("Verbatix Help"), "menu-verbatix-help", QKeySequence(Qt::Key_F1),
        show(c.viewState, Sheet::Help));
    addItem(menu, QStringLiteral("Show Welcome Screen"), "menu-show-welcome", {}, show(c.viewState, Sheet::Onboarding));
}

} // namespace

namespace ApplicationMenus {

QMenuBar *create(const Collaborators &collaborators, QWidget &window)
{
    auto *bar = new QMenuBar(&window);
    bar->setObjectName(QStringLiteral("menu-bar"));
    addApplicationMenu(*bar, collaborators);
    addFileMenu(*bar, collaborators);
    addHelpMenu(*bar, collaborators);
    return bar;
}

} // namespace ApplicationMenus
