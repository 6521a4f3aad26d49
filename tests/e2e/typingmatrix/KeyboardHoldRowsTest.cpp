#include "KeyboardHoldRows.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/MissingPackage.h"
#include "testsupport/QtPrinters.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace std::chrono_literals;
using namespace TypingMatrix;

// One rig for the whole program: the services and the desktop take seconds
// to start. The rows are typed on the display's own keyboard, with the
// user's keyboards really held while each snippet lands.
class KeyboardHoldRowsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { rows = new KeyboardHoldRows; }
    static void TearDownTestSuite()
    {
        delete rows;
        rows = nullptr;
    }

    void SetUp() override
    {
        if (!rows->skipReason().isEmpty())
            SKIP_FOR_MISSING_PACKAGE() << rows->skipReason().toStdString();
        ASSERT_TRUE(rows->failure().isEmpty()) << rows->failure().toStdString();
    }

    static void expectGood(const HoldRowOutcome &run)
    {
        std::cout << run.name << ": the keys typed on reached the application " << run.reachedAfterMs
                  << " ms after they were typed\n";
        EXPECT_EQ(run.got, run.expected) << run.name;
        EXPECT_TRUE(run.reachedInTime) << run.name << ": the keys typed on reached the application "
                                       << run.reachedAfterMs << " ms after they were typed";
        EXPECT_EQ(run.keysDown, QString()) << run.name << ": keys left down";
    }

    static KeyboardHoldRows *rows;
};

KeyboardHoldRows *KeyboardHoldRowsTest::rows = nullptr;

// A script that works 1.5 s, and a clipboard owner
// that never answers: the keys typed on reach the application at once, and
// come out once each, after the expansion.
TEST_F(KeyboardHoldRowsTest, WhatIsTypedOnDuringASlowSnippetFollowsItOnce)
{
    for (const HoldRow row : {HoldRow::slowScript, HoldRow::stoppedClipboardOwner})
        expectGood(rows->run(row));
}

// Control held from the insertion to after its end is let go everywhere:
// the next Quick Search pick and the next ExpandSnippet call type and paste
// as they should.
TEST_F(KeyboardHoldRowsTest, AModifierHeldAcrossTheEndOfTheHoldLeavesNoKeyDown)
{
    expectGood(rows->run(HoldRow::modifierAcrossTheEnd));
}

// The main thread stalls for seconds with the keyboards held: the user's
// keys come back within the ceiling all the same.
TEST_F(KeyboardHoldRowsTest, AStalledMainThreadGivesTheKeyboardBackInTime)
{
    expectGood(rows->run(HoldRow::stalledMainThread));
}

// A chord pressed with the delimiter or right after it reaches its owner:
// our Quick Search shortcut, another program's shortcut, the application.
// Shift+Z at 0 ms goes down before the keyboards are held and comes up while
// they are: "Z" still comes with Shift. A shortcut whose grab began before
// the keyboards were held would take the insertion's keys: the expansion is
// copied instead, and nothing of ours reaches the grab.
TEST_F(KeyboardHoldRowsTest, AChordRightAfterAnExpansionReachesItsOwner)
{
    struct Case
    {
        ChordOwner owner;
        milliseconds after;
    };
    for (const Case &chord : {Case {ChordOwner::quickSearch, 0ms}, Case {ChordOwner::quickSearch, 50ms},
             Case {ChordOwner::quickSearch, 100ms}, Case {ChordOwner::otherProgram, 0ms},
             Case {ChordOwner::otherProgram, 50ms}, Case {ChordOwner::otherProgram, 100ms},
             Case {ChordOwner::application, 0ms}, Case {ChordOwner::application, 50ms},
             Case {ChordOwner::application, 100ms}}) {
        const ChordOutcome run = rows->runChord(chord.owner, chord.after);
        const std::string when = run.name + ", " + std::to_string(chord.after.count()) + " ms after the delimiter"
            + (run.copied ? ", copied" : "");
        EXPECT_TRUE(run.used) << when << ": the expansion was neither typed nor copied";
        EXPECT_TRUE(run.reached) << when;
        EXPECT_EQ(run.got, run.expected) << when;
        EXPECT_TRUE(run.clipboardRight) << when << ": clipboard holds "
                                        << QGuiApplication::clipboard()->text().toStdString();
        EXPECT_EQ(run.strayKeys, 0) << when << ": keys of ours reached the other program's grab";
        EXPECT_EQ(run.keysDown, QString()) << when << ": keys left down";
        EXPECT_TRUE(run.settled) << when << ": the keyboard's focus did not come back to the typing target";
    }
}

} // namespace
