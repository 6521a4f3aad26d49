// The clipboard history's costs: capturing a 1 MB text from a real owner on
// the test desktop (from the change count moving to the item), searching a
// list of 1,000 items of about 1 KB with the lower-cased forms made once, and
// sealing the whole history (JSON and seal) of 50 items of 100 KB or 1 MB
// with the key in an in-memory store.

#include "clipboard/ClipboardCapture.h"
#include "clipboard/ClipboardHistoryCipher.h"
#include "clipboard/ClipboardHistorySearch.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/linux/X11Pasteboard.h"
#include "platform/linux/X11Workspace.h"
#include "storage/KeychainHelper.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"

#include <QProcess>

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <vector>

namespace {

QString filler(qsizetype length, int seed)
{
    static const QString words = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed do ");
    QString text = QStringLiteral("entry %1: ").arg(seed);
    while (text.size() < length)
        text += words;
    text.truncate(length);
    return text;
}

QList<ClipboardHistoryItem> history(int count, qsizetype length)
{
    QList<ClipboardHistoryItem> items;
    for (int index = 0; index < count; ++index) {
        items.append({.id = QUuid::createUuid(),
            .content = filler(length, index),
            .timestamp = QDateTime::currentDateTime(),
            .sourceAppBundleId = QStringLiteral("org.gnome.TextEditor"),
            .sourceAppName = QStringLiteral("gnome-text-editor")});
    }
    return items;
}

void BM_SearchThousandItems(benchmark::State &state)
{
    const QList<ClipboardHistoryItem> items = history(1000, 1024);
    ClipboardHistorySearch search;
    search.search(items, QStringLiteral("warm"));
    for (auto _ : state)
        benchmark::DoNotOptimize(search.search(items, QStringLiteral("Entry 99")));
}
BENCHMARK(BM_SearchThousandItems)->Unit(benchmark::kMillisecond);

void BM_SealWholeHistory(benchmark::State &state)
{
    FakeSecretStore store;
    KeychainHelper keychain(store);
    ClipboardHistoryCipher cipher(keychain);
    const QList<ClipboardHistoryItem> items = history(50, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(cipher.encrypt(ClipboardHistoryPayload::encode(items)));
}
BENCHMARK(BM_SealWholeHistory)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

void BM_CaptureOneMegabyte(benchmark::State &state)
{
    const std::unique_ptr<X11Pasteboard> pasteboard = X11Pasteboard::create();
    const std::unique_ptr<X11Workspace> workspace = X11Workspace::create();
    if (!pasteboard || !workspace) {
        state.SkipWithError("no X display");
        return;
    }
    const QByteArray text = filler(1024 * 1024, 1).toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        const quint64 before = pasteboard->changeCount();
        QProcess xclip;
        xclip.setProcessEnvironment(DesktopSession::shared().environment());
        xclip.start(QStringLiteral("xclip"),
            {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        xclip.write(text);
        xclip.closeWriteChannel();
        if (!waitUntil([&] { return pasteboard->changeCount() != before; })) {
            state.SkipWithError("the copy never arrived");
            return;
        }
        state.ResumeTiming();
        const std::optional<ClipboardHistoryItem> item
            = ClipboardCapture::fromGeneralPasteboard(*pasteboard, *workspace, QDateTime::currentDateTime()).result();
        state.PauseTiming();
        // The copier's end is a change of its own; it must not pass for the
        // next copy.
        const quint64 captured = pasteboard->changeCount();
        xclip.kill();
        xclip.waitForFinished();
        waitUntil([&] { return pasteboard->changeCount() != captured; }, std::chrono::seconds(2));
        if (!item || item->content.size() != text.size()) {
            std::cerr << "captured " << (item ? item->content.size() : -1) << " of " << text.size() << '\n';
            state.SkipWithError("the copy was not captured whole");
            return;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CaptureOneMegabyte)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
