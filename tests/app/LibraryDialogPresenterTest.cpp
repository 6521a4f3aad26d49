#include "app/LibraryDialogPresenter.h"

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
#include "ui/library/LoadFailureAlert.h"
#include "ui/library/OnboardingView.h"

#include <QWidget>

namespace {

using Sheet = ApplicationViewState::Sheet;

class LibraryDialogPresenterTest : public IsolatedDataTest
{
protected:
    FakeSnippetStoreFiles files;
    SnippetVersionStore versions {files};
    NoSnippetIndex index;
    SnippetStore store {SnippetStore::Collaborators {.files = files, .index = index, .versions = versions}};
    SnippetImageStore images;
    PersistenceService persistence {images};
    SettingsStore settings {persistence};
    FakeAccessibilityProvider provider;
    AccessibilityService accessibility {provider, std::chrono::hours(1)};
};

// On a first start over a library file that was set aside, the notice comes
// first and the welcome waits until it is closed: nothing covers the notice.
TEST_F(LibraryDialogPresenterTest, TheWelcomeWaitsUntilTheNoticeOfASetAsideFileIsClosed)
{
    QWidget window;
    window.show();
    LoadFailureAlert::show(
        {LibraryFile::Snippets, dataPath(QStringLiteral("snippets-unreadable-1.json")), {}, SalvagedRecords {21, 1}},
        &window);
    ApplicationViewState viewState;
    LibraryDialogPresenter presenter(window, viewState,
        {.snippets = store,
            .settings = settings,
            .accessibility = accessibility,
            .requestAccessibility = [] {},
            .openAccessibilitySettings = [](QWidget *) {},
            .readImage = [](const QUuid &) { return std::nullopt; }});

    viewState.setShown(Sheet::Onboarding, true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.findChild<OnboardingView *>());

    QWidget *notice = LoadFailureAlert::openOn(window);
    ASSERT_TRUE(notice);
    notice->close();
    EXPECT_TRUE(waitUntil([&] { return window.findChild<OnboardingView *>(); }));
    EXPECT_FALSE(LoadFailureAlert::openOn(window));
}

} // namespace
