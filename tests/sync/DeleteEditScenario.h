#pragma once

#include "SyncDevice.h"

#include "testsupport/SnippetFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// One machine edits a snippet that another moves to Recently Deleted, each
// before it has heard of the other's change; a case fixes the order of the
// two changes, which machine sends its change first, whether the second
// change meets the first in its pull or only in its push (the first reached
// the server while the second was syncing), and which machine syncs first
// afterwards. Whatever the order, the later change wins and the edit's text
// is never lost: it is the content on both machines, of the live snippet or
// of the one in Recently Deleted.
struct DeleteEditCase
{
    bool editIsLater = false;
    bool editorSendsFirst = false;
    bool metInThePush = false;
    bool editorSyncsFirstAfterwards = false;

    std::string name() const
    {
        return std::string(editIsLater ? "delete, then edit" : "edit, then delete") + "; "
            + (editorSendsFirst ? "editor" : "deleter") + " sends first; met in the " + (metInThePush ? "push" : "pull")
            + "; " + (editorSyncsFirstAfterwards ? "editor" : "deleter") + " syncs first afterwards";
    }

    // Every case; those met in the push only where a test can interleave.
    static std::vector<DeleteEditCase> all(bool withPushMeetings)
    {
        std::vector<DeleteEditCase> cases;
        for (const bool editIsLater : {false, true})
            for (const bool editorSendsFirst : {false, true})
                for (const bool metInThePush : {false, true})
                    for (const bool editorSyncsFirstAfterwards : {false, true})
                        if (withPushMeetings || !metInThePush)
                            cases.push_back({editIsLater, editorSendsFirst, metInThePush, editorSyncsFirstAfterwards});
        return cases;
    }
};

// The machines and how the test drives them. Both machines' clocks read `time`.
struct DeleteEditMachines
{
    SyncDevice &editor;
    SyncDevice &deleter;
    QDateTime &time;
    std::function<void(SyncDevice &)> sync;
    // Runs the second function during the first save of the machine; only
    // needed for cases met in the push.
    std::function<void(SyncDevice &, std::function<void()>)> duringFirstSave {};
};

inline void playDeleteEdit(const DeleteEditCase &c, DeleteEditMachines m)
{
    SCOPED_TRACE(c.name());
    const Snippet original = SnippetFixtures::snippet(QStringLiteral(";x"), QStringLiteral("old text"));
    m.editor.store->addSnippet(original);
    m.sync(m.editor);
    m.sync(m.deleter);
    ASSERT_TRUE(m.deleter.store->snippet(original.id));

    const auto edit = [&] {
        Snippet edited = *m.editor.store->snippet(original.id);
        edited.content = QStringLiteral("new text");
        m.editor.store->updateSnippet(edited, false, false);
    };
    const auto remove = [&] { m.deleter.store->moveToRecentlyDeleted(original.id); };
    m.time = m.time.addMSecs(500);
    c.editIsLater ? remove() : edit();
    m.time = m.time.addMSecs(500);
    c.editIsLater ? edit() : remove();
    m.time = m.time.addMSecs(500);

    SyncDevice &first = c.editorSendsFirst ? m.editor : m.deleter;
    SyncDevice &second = c.editorSendsFirst ? m.deleter : m.editor;
    if (c.metInThePush) {
        m.duringFirstSave(second, [&] { m.sync(first); });
        m.sync(second);
    } else {
        m.sync(first);
        m.sync(second);
    }
    SyncDevice &early = c.editorSyncsFirstAfterwards ? m.editor : m.deleter;
    SyncDevice &late = c.editorSyncsFirstAfterwards ? m.deleter : m.editor;
    for (int round = 0; round < 2; ++round) {
        m.sync(early);
        m.sync(late);
    }

    for (SyncDevice *device : {&m.editor, &m.deleter}) {
        const char *who = device == &m.editor ? "editor" : "deleter";
        const std::optional<Snippet> held = device->store->snippet(original.id);
        ASSERT_TRUE(held) << who;
        EXPECT_EQ(held->content, QStringLiteral("new text")) << who;
        EXPECT_EQ(held->isDeleted(), !c.editIsLater) << who;
        EXPECT_TRUE(device->service->outboxState().changes.isEmpty()) << who;
    }
}
