#include "ui/library/DuplicateGroupsModel.h"
#include "ui/library/HelpView.h"
#include "ui/library/OnboardingView.h"
#include "ui/library/StatisticsView.h"
#include "ui/library/StatisticsWidgets.h"

#include "base/UserDefaults.h"
#include "expansion/AccessibilityService.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/NoSnippetIndex.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace {

// The statistics, onboarding and help dialogs over a real snippet store in
// memory, real settings in a temporary folder and a scripted grant.
class LibraryDialogsTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
    }

    void TearDown() override
    {
        store.reset();
        versions.reset();
        IsolatedDataTest::TearDown();
    }

    void loadLibrary(const QList<Snippet> &snippets)
    {
        files.library = LoadedLibrary {snippets, {}, {}, false};
        versions = std::make_unique<SnippetVersionStore>(files);
        store = std::make_unique<SnippetStore>(SnippetStore::Collaborators {
            .files = files, .index = index, .versions = *versions, .saveDelay = std::chrono::milliseconds(10)});
        ASSERT_TRUE(waitUntil([this] { return store->isHydrated() && !store->isLoading(); }));
    }

    static Snippet used(const QString &abbreviation, qint64 uses, int minutesAgo = 0)
    {
        Snippet snippet = SnippetFixtures::snippet(abbreviation, QStringLiteral("a much longer expansion"));
        snippet.useCount = uses;
        if (uses > 0)
            snippet.lastUsedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        return snippet;
    }

    template <typename Widget = QLabel> static QStringList texts(const QWidget &root, const QString &name)
    {
        QStringList found;
        for (const Widget *widget : root.findChildren<Widget *>(name))
            found << widget->text();
        return found;
    }

    static QStringList accessibleNames(const QWidget &root)
    {
        QStringList names;
        for (const QWidget *widget : root.findChildren<QWidget *>())
            if (!widget->accessibleName().isEmpty())
                names << widget->accessibleName();
        return names;
    }

    // What the duplicates section lists, a line per abbreviation: the
    // abbreviation, then each snippet's title and uses; empty while hidden.
    static QStringList duplicates(const QWidget &view)
    {
        const auto *section = view.findChild<QWidget *>(QStringLiteral("section-duplicates"));
        const auto *groups = view.findChild<QAbstractItemView *>(QStringLiteral("duplicate-groups"));
        if (!section || !section->isVisible() || !groups)
            return {};
        QStringList shown;
        const QAbstractItemModel &model = *groups->model();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row, 0);
            QStringList line {index.data().toString()};
            const QStringList titles = index.data(DuplicateGroupsModel::TitlesRole).toStringList();
            const QStringList uses = index.data(DuplicateGroupsModel::UsesRole).toStringList();
            for (qsizetype entry = 0; entry < titles.size(); ++entry)
                line << titles[entry] + QStringLiteral(" ") + uses.value(entry);
            shown << line.join(QStringLiteral(" | "));
            EXPECT_FALSE(groups->visualRect(index).isEmpty()) << "every box has its place";
        }
        return shown;
    }

    static void screenshot(QWidget &widget, const QString &name)
    {
        QCoreApplication::processEvents();
        widget.grab().save(QStringLiteral("%1.png").arg(name));
    }

    SnippetImageStore images;
    PersistenceService persistence {images};
    FakeSnippetStoreFiles files;
    NoSnippetIndex index;
    std::unique_ptr<SnippetVersionStore> versions;
    std::unique_ptr<SnippetStore> store;
    FakeAccessibilityProvider provider;
    AccessibilityService accessibility {provider, std::chrono::hours(1)};
};

TEST_F(LibraryDialogsTest, AnEmptyLibraryShowsZerosAndBothEmptyStates)
{
    loadLibrary({});
    StatisticsView view(*store);
    view.show();

    const QStringList names = accessibleNames(view);
    EXPECT_TRUE(names.contains(QStringLiteral("Total Expansions: 0")));
    EXPECT_TRUE(names.contains(QStringLiteral("Keystrokes Saved: 0")));
    EXPECT_TRUE(names.contains(QStringLiteral("Time Saved: <1 min")));
    EXPECT_TRUE(names.contains(QStringLiteral("Active snippets: 0")));
    const auto *ring = view.findChild<QWidget *>(QStringLiteral("usage-ring"));
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->accessibleDescription(), QStringLiteral("0 percent active"));
    EXPECT_EQ(
        texts(view, QStringLiteral("average")), QStringList {QStringLiteral("Avg. 0.0 expansions per active snippet")});
    QStringList all = texts(view, QString());
    EXPECT_TRUE(all.contains(QStringLiteral("No snippets used yet")));
    EXPECT_TRUE(all.contains(QStringLiteral("No recent activity")));
    EXPECT_FALSE(view.findChild<QWidget *>(QStringLiteral("section-duplicates"))->isVisible());
    screenshot(view, QStringLiteral("statistics-empty"));
}

TEST_F(LibraryDialogsTest, ListsTheTopTenWithBarsAndGroupsSharedAbbreviations)
{
    QList<Snippet> library;
    for (int index = 0; index < 20; ++index)
        library << used(QStringLiteral(";s%1").arg(index), index == 0 ? 40 : 20 - index / 2, index);
    library << used(QStringLiteral(";Sig"), 0) << used(QStringLiteral(";sig"), 0);
    loadLibrary(library);
    StatisticsView view(*store);
    // Tall enough to show every section in the screenshots.
    view.resize(520, 1400);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return !duplicates(view).isEmpty(); }));

    const auto *mostUsed = view.findChild<QWidget *>(QStringLiteral("section-most-used"));
    ASSERT_TRUE(mostUsed);
    QList<QFrame *> bars = mostUsed->findChildren<QFrame *>(QStringLiteral("usage-bar"));
    ASSERT_EQ(bars.size(), 10);
    EXPECT_EQ(bars[0]->width(), 60);
    EXPECT_EQ(StatisticsRows::barWidth(20, 40), 30);
    const auto *rows = mostUsed->findChild<QWidget *>(QStringLiteral("row-list"));
    EXPECT_EQ(rows->findChildren<QFrame *>(QStringLiteral("divider")).size(), 9) << "no line after the last row";
    EXPECT_EQ(view.findChild<QWidget *>(QStringLiteral("section-recent"))
                  ->findChildren<QLabel *>(QStringLiteral("last-used"))
                  .size(),
        5);

    EXPECT_EQ(duplicates(view), QStringList {QStringLiteral(";sig | ;Sig label 0 uses | ;sig label 0 uses")});
    EXPECT_EQ(texts(view, QStringLiteral("conflicts")), QStringList {QStringLiteral("1 conflict")});
    screenshot(view, QStringLiteral("statistics-full"));

    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(45, 45, 45));
    dark.setColor(QPalette::Text, Qt::white);
    view.setPalette(dark);
    screenshot(view, QStringLiteral("statistics-dark"));
}

TEST_F(LibraryDialogsTest, ARecordedUseUpdatesFiguresListsAndDuplicatesAtOnce)
{
    Snippet sig = used(QStringLiteral(";sig"), 0);
    loadLibrary({sig});
    StatisticsView view(*store);
    view.show();
    ASSERT_TRUE(accessibleNames(view).contains(QStringLiteral("Total Expansions: 0")));

    store->recordUsage(sig);
    store->addSnippet(used(QStringLiteral(";SIG"), 0));

    EXPECT_TRUE(waitUntil([&] { return accessibleNames(view).contains(QStringLiteral("Total Expansions: 1")); }));
    EXPECT_TRUE(accessibleNames(view).contains(QStringLiteral("Active snippets: 1")));
    EXPECT_EQ(view.findChild<QWidget *>(QStringLiteral("section-most-used"))
                  ->findChildren<QFrame *>(QStringLiteral("usage-bar"))
                  .size(),
        1);
    EXPECT_TRUE(waitUntil([&] {
        return duplicates(view) == QStringList {QStringLiteral(";sig | ;sig label 1 uses | ;SIG label 0 uses")};
    }));
}

TEST_F(LibraryDialogsTest, ARecordedUseOfASharedAbbreviationCountsInItsGroup)
{
    const Snippet sig = used(QStringLiteral(";sig"), 0);
    loadLibrary({sig, used(QStringLiteral(";SIG"), 2)});
    StatisticsView view(*store);
    view.show();
    ASSERT_TRUE(waitUntil([&] {
        return duplicates(view) == QStringList {QStringLiteral(";sig | ;sig label 0 uses | ;SIG label 2 uses")};
    }));

    store->recordUsage(sig);

    EXPECT_TRUE(waitUntil([&] {
        return duplicates(view) == QStringList {QStringLiteral(";sig | ;sig label 1 uses | ;SIG label 2 uses")};
    }));
}

TEST_F(LibraryDialogsTest, ManySharedAbbreviationsMakeTheListTallNotScrolling)
{
    QList<Snippet> library;
    for (int index = 0; index < 40; ++index)
        library << used(QStringLiteral(";d%1").arg(index), 0) << used(QStringLiteral(";D%1").arg(index), 0);
    loadLibrary(library);
    StatisticsView view(*store);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return duplicates(view).size() == 40; }));
    const auto *groups = view.findChild<QAbstractItemView *>(QStringLiteral("duplicate-groups"));
    ASSERT_TRUE(waitUntil([&] {
        const QRect last = groups->visualRect(groups->model()->index(39, 0));
        return !last.isEmpty() && last.bottom() < groups->viewport()->height();
    })) << "the last box lies inside the list";
    // With nothing of its own to scroll, the list leaves the wheel to the page.
    EXPECT_EQ(groups->verticalScrollBar()->maximum(), 0);
    EXPECT_GT(view.findChild<QScrollArea *>()->verticalScrollBar()->maximum(), 0);
}

TEST_F(LibraryDialogsTest, OnboardingStepsByKeyboardAndFollowsTheGrant)
{
    for (const bool granted : {false, true}) {
        provider.setTrustedAndNotify(granted);
        accessibility.refreshTrust();
        OnboardingView view({.accessibility = accessibility,
            .requestAccessibility = [] {},
            .openAccessibilitySettings = [] {},
            .reduceMotion = true});
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        // Keys go where the user's would: to the focused button.
        const auto press = [&](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
        const auto *dots = view.findChild<QWidget *>(QStringLiteral("progress-dots"));
        press(Qt::Key_Left);
        EXPECT_EQ(view.currentStep(), 0);
        for (int step = 0; step < OnboardingView::totalSteps; ++step) {
            EXPECT_EQ(dots->accessibleName(), QStringLiteral("Step %1 of 4").arg(step + 1));
            EXPECT_EQ(view.findChild<QPushButton *>(QStringLiteral("back"))->isVisible(), step >= 1);
            const auto *pages = view.findChild<QStackedWidget *>();
            ASSERT_TRUE(waitUntil([&] { return !pages->currentWidget()->graphicsEffect(); })) << "the fade ends";
            screenshot(view, QStringLiteral("onboarding-%1-%2").arg(step + 1).arg(granted ? "granted" : "not-granted"));
            if (step < OnboardingView::totalSteps - 1)
                press(Qt::Key_Right);
        }
        EXPECT_TRUE(view.findChild<QPushButton *>(QStringLiteral("get-started"))->isVisible());
        EXPECT_EQ(view.findChildren<QWidget *>(QStringLiteral("starter-line")).size(), granted ? 1 : 0);
        press(Qt::Key_Return);
        EXPECT_EQ(view.result(), QDialog::Accepted);
    }
}

TEST_F(LibraryDialogsTest, OnboardingOffersSetupOnlyAfterARequestAndSwitchesWhenGranted)
{
    provider.setTrustedAndNotify(false);
    accessibility.refreshTrust();
    int requests = 0;
    OnboardingView view({.accessibility = accessibility,
        .requestAccessibility = [&] { ++requests; },
        .openAccessibilitySettings = [] {},
        .reduceMotion = true});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    ASSERT_EQ(view.currentStep(), 2);
    EXPECT_FALSE(view.findChild<QPushButton *>(QStringLiteral("accessibility-setup"))->isVisible());
    // The Expansion tab is where the preferences turn it on.
    EXPECT_EQ(texts(view, QStringLiteral("assistive-typing-later")),
        QStringList {QStringLiteral("You can also turn this on later in Preferences › Expansion.")});
    view.findChild<QPushButton *>(QStringLiteral("request-accessibility"))->click();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(view.findChild<QPushButton *>(QStringLiteral("accessibility-setup"))->isVisible());

    provider.setTrustedAndNotify(true);
    accessibility.refreshTrust();
    EXPECT_TRUE(waitUntil([&] { return !view.findChild<QPushButton *>(QStringLiteral("request-accessibility")); }));
    EXPECT_TRUE(texts(view, QStringLiteral("assistive-typing-text"))
                    .value(0)
                    .startsWith(QStringLiteral("Assistive Typing is enabled.")));
    EXPECT_EQ(view.currentStep(), 2);

    OnboardingView again(
        {.accessibility = accessibility, .requestAccessibility = [] {}, .openAccessibilitySettings = [] {}});
    EXPECT_EQ(again.currentStep(), 0);
    EXPECT_FALSE(again.hasRequestedAccessibility());
}

TEST_F(LibraryDialogsTest, HelpFollowsTheShortcutAndTheGrant)
{
    SettingsStore settings(persistence, std::chrono::milliseconds(10));
    ASSERT_TRUE(waitUntil([&] { return settings.isHydrated(); }));
    provider.setTrustedAndNotify(false);
    accessibility.refreshTrust();
    int opened = 0;
    HelpView view(
        {.settings = settings, .accessibility = accessibility, .openAccessibilitySettings = [&] { ++opened; }});
    view.show();
    const auto findMessage = [&] { return view.findChild<QLabel *>(QStringLiteral("find-message"))->text(); };
    EXPECT_TRUE(findMessage().contains(QStringLiteral("press Super + Shift + T, to search")));
    auto *turnOn = view.findChild<QPushButton *>(QStringLiteral("turn-on-assistive-typing"));
    EXPECT_TRUE(turnOn->isVisible());
    screenshot(view, QStringLiteral("help-not-granted"));
    turnOn->click();
    EXPECT_EQ(opened, 1);

    AppSettings changed = settings.settings();
    changed.globalSearchShortcut
        = KeyboardShortcut {QStringLiteral("space"), ModifierFlags::Control | ModifierFlags::Option};
    settings.setSettings(changed);
    EXPECT_TRUE(findMessage().contains(QStringLiteral("press Control + Alt + Space, to search")));
    provider.setTrustedAndNotify(true);
    accessibility.refreshTrust();
    EXPECT_TRUE(
        waitUntil([&] { return view.findChild<QLabel *>(QStringLiteral("assistive-typing-on"))->isVisible(); }));
    screenshot(view, QStringLiteral("help-granted"));

    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.result(), QDialog::Accepted);
}

// The title bar names the window and closes it: nothing inside repeats the
// title or offers a second close control.
TEST_F(LibraryDialogsTest, StatisticsHelpAndTheWelcomeShowOneTitleAndOneWayToClose)
{
    loadLibrary({used(QStringLiteral(";sig"), 3)});
    SettingsStore settings(persistence, std::chrono::milliseconds(10));
    ASSERT_TRUE(waitUntil([&] { return settings.isHydrated(); }));
    StatisticsView statistics(*store);
    HelpView help({.settings = settings, .accessibility = accessibility, .openAccessibilitySettings = [] {}});
    OnboardingView welcome({.accessibility = accessibility,
        .requestAccessibility = [] {},
        .openAccessibilitySettings = [] {},
        .reduceMotion = true});
    for (QDialog *dialog :
        {static_cast<QDialog *>(&statistics), static_cast<QDialog *>(&help), static_cast<QDialog *>(&welcome)}) {
        dialog->show();
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            EXPECT_FALSE(label->isVisible() && label->text() == dialog->windowTitle());
        for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            EXPECT_NE(button->accessibleName(), QStringLiteral("Close"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible()) << "Escape closes";
    }
    EXPECT_EQ(statistics.windowTitle(), QStringLiteral("Statistics"));
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Verbatix Help"));
    EXPECT_EQ(welcome.windowTitle(), QStringLiteral("Welcome to Verbatix"));
}

TEST_F(LibraryDialogsTest, WithoutATrayTheGuidesNeverPointAtTheTrayIcon)
{
    SettingsStore settings(persistence, std::chrono::milliseconds(10));
    ASSERT_TRUE(waitUntil([&] { return settings.isHydrated(); }));
    provider.setTrustedAndNotify(false);
    accessibility.refreshTrust();
    HelpView help({.settings = settings,
        .accessibility = accessibility,
        .openAccessibilitySettings = {},
        .desktopHasTray = false});
    const QString findMessage = help.findChild<QLabel *>(QStringLiteral("find-message"))->text();
    EXPECT_TRUE(findMessage.startsWith(QStringLiteral("Press Super + Shift + T to search")))
        << findMessage.toStdString();

    OnboardingView welcome({.accessibility = accessibility,
        .requestAccessibility = {},
        .openAccessibilitySettings = {},
        .desktopHasTray = false});
    for (const QLabel *label : welcome.findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("tray"))) << label->text().toStdString();
}

} // namespace
