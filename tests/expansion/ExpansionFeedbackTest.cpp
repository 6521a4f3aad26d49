#include "EngineFixture.h"
#include "testsupport/QtPrinters.h"

#include "expansion/ExpansionFeedback.h"
#include "testsupport/SnippetFixtures.h"

#include <QTimer>

namespace {

using Kind = ExpansionFeedback::NotificationKind;

class ExpansionFeedbackTest : public DetectorFixture
{
protected:
    static constexpr std::chrono::milliseconds noticeDelay {20};

    void SetUp() override
    {
        DetectorFixture::SetUp();
        createDetector({sig, mail});
        feedback = std::make_unique<ExpansionFeedback>(ExpansionFeedback::Collaborators {
                                                           .snippetStore = *store,
                                                           .settingsStore = *settings,
                                                           .soundPlayer = sounds,
                                                           .notifier = notifier,
                                                           .now = [this] { return now; },
                                                           .timeZone = [] { return QTimeZone("Europe/Berlin"); },
                                                       },
            noticeDelay);
        changeSettings([](AppSettings &s) {
            s.expansionSound = ExpansionSound::Pop;
            s.notificationStyle = NotificationStyle::Subtle;
        });
    }
    void TearDown() override
    {
        feedback.reset();
        DetectorFixture::TearDown();
    }

    int useCount(const Snippet &snippet) const { return store->snippet(snippet.id)->useCount; }
    // Until the notice armed last is due: a precise timer of twice its delay,
    // started after it, fires after it.
    void waitPastNoticeDelay()
    {
        QTimer noticeIsDue;
        noticeIsDue.setTimerType(Qt::PreciseTimer);
        noticeIsDue.setSingleShot(true);
        noticeIsDue.start(noticeDelay * 2);
        ASSERT_TRUE(waitUntil([&] { return !noticeIsDue.isActive(); }));
    }

    Snippet sig = SnippetFixtures::snippet(QStringLiteral(";sig"));
    Snippet mail = SnippetFixtures::snippet(QStringLiteral(";mail"));
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(23, 59), QTimeZone("Europe/Berlin"));
    FakeSoundPlayer sounds;
    RecordingNotifier notifier;
    std::unique_ptr<ExpansionFeedback> feedback;
};

TEST_F(ExpansionFeedbackTest, ABurstOfOneKindCountsEveryUseButShowsTheLastNotice)
{
    feedback->recordExpansion(sig, Kind::Expansion);
    feedback->recordExpansion(mail, Kind::Expansion);
    waitPastNoticeDelay();

    EXPECT_EQ(useCount(sig), 1);
    EXPECT_EQ(useCount(mail), 1);
    EXPECT_EQ(feedback->expansionCount(), 2);
    EXPECT_EQ(feedback->lastExpandedSnippet()->id, mail.id);
    EXPECT_EQ(sounds.played, QStringList({"pop", "pop"}));
    EXPECT_EQ(notifier.shown, QStringList({";mail subtle"}));
}

TEST_F(ExpansionFeedbackTest, AnExpansionAndACopyEachShowTheirNotice)
{
    feedback->recordExpansion(sig, Kind::Expansion);
    feedback->recordExpansion(mail, Kind::Copy);
    waitPastNoticeDelay();

    EXPECT_EQ(notifier.shown, QStringList({";sig subtle", ";mail subtle copied"}));
}

TEST_F(ExpansionFeedbackTest, StyleNoneStillPlaysTheSoundAndSoundNoneStillNotifies)
{
    changeSettings([](AppSettings &s) { s.notificationStyle = NotificationStyle::None; });
    feedback->recordExpansion(sig, Kind::Expansion);
    waitPastNoticeDelay();
    EXPECT_EQ(sounds.played, QStringList({"pop"}));
    EXPECT_TRUE(notifier.shown.isEmpty());

    changeSettings([](AppSettings &s) {
        s.notificationStyle = NotificationStyle::Popup;
        s.expansionSound = ExpansionSound::None;
    });
    feedback->recordExpansion(sig, Kind::Expansion);
    waitPastNoticeDelay();
    EXPECT_EQ(sounds.played, QStringList({"pop"}));
    EXPECT_EQ(notifier.shown, QStringList({";sig popup"}));
}

TEST_F(ExpansionFeedbackTest, TheDailyCountStartsAgainOnANewDayInTheFirstUsesTimeZone)
{
    EXPECT_TRUE(feedback->dailyCountDate().isEmpty());
    feedback->recordExpansion(sig, Kind::Expansion);
    feedback->recordExpansion(sig, Kind::Expansion);
    EXPECT_EQ(feedback->dailyCountDate(), QStringLiteral("2026-03-01"));
    EXPECT_EQ(feedback->dailyExpansionCount(), 2);

    now = now.addSecs(120); // 00:01 the next day in Berlin
    feedback->recordExpansion(sig, Kind::Copy);
    EXPECT_EQ(feedback->dailyCountDate(), QStringLiteral("2026-03-02"));
    EXPECT_EQ(feedback->dailyExpansionCount(), 1);
    EXPECT_EQ(feedback->expansionCount(), 3);
}

TEST_F(ExpansionFeedbackTest, MacroFailuresShowAtOnceAsAPopup)
{
    changeSettings([](AppSettings &s) { s.notificationStyle = NotificationStyle::None; });
    feedback->showMacroFailures({"e1", "e1", "e2"}, sig);
    feedback->showMacroFailures({}, sig);

    EXPECT_EQ(notifier.shown, QStringList({";sig popup 2 macros failed: e1"}));
    EXPECT_TRUE(sounds.played.isEmpty());
    EXPECT_EQ(useCount(sig), 0);
}

} // namespace
