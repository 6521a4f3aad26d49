#include "clipboard/ClipboardCapture.h"

#include "platform/fake/FakeEventLog.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWorkspace.h"

#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Selection = Pasteboard::Selection;

class ClipboardCaptureTest : public ::testing::Test
{
protected:
    std::optional<ClipboardHistoryItem> capture(const PasteboardContent &content)
    {
        pasteboard.copyByAnotherProgram(Selection::clipboard, content);
        return ClipboardCapture::fromGeneralPasteboard(pasteboard, workspace, now);
    }

    FakeEventLog log;
    FakePasteboard pasteboard {log};
    FakeWorkspace workspace;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
};

PasteboardItem text(const char *content)
{
    return {QStringLiteral("text/plain"), QByteArray(content)};
}

TEST_F(ClipboardCaptureTest, takesTheTextAndTheFrontmostApplication)
{
    workspace.setFrontmost(RunningApplication {
        .bundleId = QStringLiteral("org.gnome.TextEditor"), .name = QStringLiteral("gnome-text-editor")});
    const auto item = capture({{QStringLiteral("text/html"), "<b>hi</b>"}, text("hi")});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->content, QStringLiteral("hi"));
    EXPECT_EQ(item->timestamp, now);
    EXPECT_FALSE(item->id.isNull());
    EXPECT_EQ(item->sourceAppBundleId, QStringLiteral("org.gnome.TextEditor"));
    EXPECT_EQ(item->sourceAppName, QStringLiteral("gnome-text-editor"));
}

TEST_F(ClipboardCaptureTest, keepsWhitespaceAndNamesNoSourceWithoutAFrontmostApplication)
{
    const auto item = capture({text("   ")});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->content, QStringLiteral("   "));
    EXPECT_FALSE(item->sourceAppBundleId);
    EXPECT_FALSE(item->sourceAppName);
}

TEST_F(ClipboardCaptureTest, refusesCopiesWithoutText)
{
    EXPECT_FALSE(capture({}));
    EXPECT_FALSE(capture({text("")}));
    EXPECT_FALSE(capture({{QStringLiteral("text/html"), "<b>hi</b>"}}));
    EXPECT_FALSE(capture({{QStringLiteral("image/png"), "\x89PNG"}}));
}

class ClipboardCaptureMarkerTest : public ClipboardCaptureTest, public ::testing::WithParamInterface<QString>
{ };

TEST_P(ClipboardCaptureMarkerTest, refusesTextBesideAMarkerEvenWithoutBytes)
{
    EXPECT_FALSE(capture({text("hunter2"), {GetParam(), "secret"}}));
    EXPECT_FALSE(capture({{GetParam(), QByteArray()}, text("hunter2")}));
}

INSTANTIATE_TEST_SUITE_P(EveryMarker, ClipboardCaptureMarkerTest,
    ::testing::ValuesIn(ClipboardCapture::skippedFormats().begin(), ClipboardCapture::skippedFormats().end()));

TEST(ClipboardCaptureMarkers, areTheElevenKnownFormats)
{
    const QStringList &markers = ClipboardCapture::skippedFormats();
    ASSERT_EQ(markers.size(), 11);
    EXPECT_EQ(markers.first(), QStringLiteral("org.nspasteboard.ConcealedType"));
    EXPECT_EQ(markers[6], QStringLiteral("x-kde-passwordManagerHint"));
    EXPECT_EQ(markers.last(), QStringLiteral("org.keepassxc.keePassXC"));
}

} // namespace
