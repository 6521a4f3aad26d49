#include "platform/linux/GlibContextPump.h"

#include "TestPipe.h"
#include "testsupport/EventLoopWait.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <glib-unix.h>
#include <glib.h>

#include <functional>
#include <thread>

namespace {

// A source that is ready while its flag is set, and counts how often the
// context prepared it.
struct FlagSource
{
    GSource source;
    const bool *isReady;
    int *prepares;
};

GSourceFuncs flagSourceFuncs = {
    [](GSource *source, gint *timeout) -> gboolean {
        auto *flag = reinterpret_cast<FlagSource *>(source);
        *timeout = -1;
        ++*flag->prepares;
        return *flag->isReady;
    },
    [](GSource *source) -> gboolean { return *reinterpret_cast<FlagSource *>(source)->isReady; },
    [](GSource *, GSourceFunc callback, gpointer data) -> gboolean { return callback(data); },
    nullptr,
    nullptr,
    nullptr,
};

// Attaches a source that sets `ran` when it runs, once.
void attachRunOnce(GMainContext *context, GSource *source, bool &ran)
{
    g_source_set_callback(
        source,
        [](gpointer flag) -> gboolean {
            *static_cast<bool *>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &ran, nullptr);
    g_source_attach(source, context);
    g_source_unref(source);
}

// Attaches a source that sets `ran` when the descriptor has data, once.
void attachReadOnce(GMainContext *context, int descriptor, bool &ran)
{
    GSource *source = g_unix_fd_source_new(descriptor, G_IO_IN);
    g_source_set_callback(source, G_SOURCE_FUNC(+[](int, GIOCondition, gpointer flag) -> gboolean {
        *static_cast<bool *>(flag) = true;
        return G_SOURCE_REMOVE;
    }),
        &ran, nullptr);
    g_source_attach(source, context);
    g_source_unref(source);
}

GSource *attachFlagSource(GMainContext *context, const bool &isReady, int &prepares, bool &ran)
{
    auto *flag = reinterpret_cast<FlagSource *>(g_source_new(&flagSourceFuncs, sizeof(FlagSource)));
    flag->isReady = &isReady;
    flag->prepares = &prepares;
    g_source_ref(&flag->source);
    attachRunOnce(context, &flag->source, ran);
    return &flag->source;
}

class GlibContextPumpTest : public ::testing::Test, public TestPipe
{
protected:
    void SetUp() override { ASSERT_TRUE(isOpen()); }
};

struct WorkCase
{
    const char *name;
    // Gives the context work whose source sets `ran`; then `start` makes it due.
    std::function<void(GlibContextPumpTest &, GMainContext *, bool &ran)> arrange;
    std::function<void(GlibContextPumpTest &, GMainContext *, bool &ran)> start;
};

// Work added on this thread between runs is seen once the context is woken;
// from another thread, attaching wakes it.
TEST_F(GlibContextPumpTest, EveryKindOfWorkRunsFromTheQtLoop)
{
    bool flagReady = false;
    int flagPrepares = 0;
    const WorkCase cases[] = {
        {"a descriptor becomes readable",
            [](GlibContextPumpTest &test, GMainContext *context, bool &ran) {
                attachReadOnce(context, test.readingEnd(), ran);
                g_main_context_wakeup(context);
            },
            [](GlibContextPumpTest &test, GMainContext *, bool &) { ASSERT_TRUE(test.send()); }},
        {"a time-out comes due",
            [](GlibContextPumpTest &, GMainContext *context, bool &ran) {
                attachRunOnce(context, g_timeout_source_new(30), ran);
            },
            [](GlibContextPumpTest &, GMainContext *context, bool &) { g_main_context_wakeup(context); }},
        {"a dispatch adds more work",
            [](GlibContextPumpTest &, GMainContext *context, bool &ran) {
                GSource *first = g_idle_source_new();
                struct Next
                {
                    GMainContext *context;
                    bool *ran;
                };
                g_source_set_callback(
                    first,
                    [](gpointer data) -> gboolean {
                        const auto *next = static_cast<Next *>(data);
                        attachRunOnce(next->context, g_idle_source_new(), *next->ran);
                        return G_SOURCE_REMOVE;
                    },
                    new Next {context, &ran}, [](gpointer data) { delete static_cast<Next *>(data); });
                g_source_attach(first, context);
                g_source_unref(first);
            },
            [](GlibContextPumpTest &, GMainContext *context, bool &) { g_main_context_wakeup(context); }},
        {"a source is attached from another thread", [](GlibContextPumpTest &, GMainContext *, bool &) {},
            [](GlibContextPumpTest &, GMainContext *context, bool &ran) {
                std::thread([&] { attachRunOnce(context, g_idle_source_new(), ran); }).join();
            }},
        {"a source becomes ready and the context is woken",
            [&](GlibContextPumpTest &, GMainContext *context, bool &ran) {
                g_source_unref(attachFlagSource(context, flagReady, flagPrepares, ran));
            },
            [&](GlibContextPumpTest &, GMainContext *context, bool &) {
                flagReady = true;
                g_main_context_wakeup(context);
            }},
    };
    for (const WorkCase &c : cases) {
        GlibContextPump pump;
        bool ran = false;
        c.arrange(*this, pump.context(), ran);
        // A few turns of the loop first, in which nothing is due yet.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        ASSERT_FALSE(ran) << c.name;
        c.start(*this, pump.context(), ran);
        EXPECT_TRUE(waitUntil([&] { return ran; })) << c.name;
    }
}

// The point of the pump: turns of the loop for other work do not prepare the
// context's sources.
TEST_F(GlibContextPumpTest, TheContextIsLeftAloneWhileTheLoopTurnsForOtherWork)
{
    GlibContextPump pump;
    const bool isReady = false;
    int prepares = 0;
    bool ran = false;
    GSource *source = attachFlagSource(pump.context(), isReady, prepares, ran);
    g_main_context_wakeup(pump.context());
    ASSERT_TRUE(waitUntil([&] { return prepares > 0; }));
    const int preparesBefore = prepares;
    int turns = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
    turn.start(0);
    ASSERT_TRUE(waitUntil([&] { return turns >= 200; }));
    turn.stop();
    EXPECT_EQ(prepares, preparesBefore);
    g_source_destroy(source);
    g_source_unref(source);
}

} // namespace
