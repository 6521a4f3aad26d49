#pragma once

#include "platform/linux/X11SelectionReader.h"
#include "testsupport/EventLoopWait.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>

// Every form of the selection, with its bytes and type, as another program
// reads it: on a connection of its own, off this thread, while this
// thread's event loop runs to serve the selection where this process owns
// it. None when its owner did not answer within generous limits (a browser
// encodes a large image in many forms on request). `forms`: those alone,
// where given.
inline std::optional<PasteboardContent> readAsAnotherProgram(
    Pasteboard::Selection selection, const QStringList &forms = {})
{
    using namespace std::chrono_literals;
    std::future<std::optional<PasteboardContent>> read = std::async(std::launch::async, [selection, forms] {
        return X11SelectionReader::begin(
            selection, {2s, 10s, 60s},
            [&forms](const QStringList &offered) { return forms.isEmpty() ? offered : forms; }, 0,
            X11SelectionReader::Naming::asOffered)
            ->finish();
    });
    waitUntil([&] { return read.wait_for(0s) == std::future_status::ready; }, 90s);
    return read.get();
}

// How the selection's forms now differ from `before`, form by form; empty
// when they do not.
inline QString formDifferences(const PasteboardContent &before, const std::optional<PasteboardContent> &now)
{
    if (!now)
        return QStringLiteral("unreadable");
    QStringList found;
    for (const PasteboardItem &form : before) {
        const auto same = std::find_if(
            now->cbegin(), now->cend(), [&](const PasteboardItem &each) { return each.format == form.format; });
        if (same == now->cend())
            found << form.format + QStringLiteral(" gone");
        else if (same->data != form.data)
            found << QStringLiteral("%1 changed (%2 bytes, was %3)")
                         .arg(form.format)
                         .arg(same->data.size())
                         .arg(form.data.size());
        else if (same->type != form.type || same->unitBits != form.unitBits)
            found << QStringLiteral("%1 now typed %2").arg(form.format, same->type);
    }
    for (const PasteboardItem &form : *now) {
        if (std::none_of(
                before.cbegin(), before.cend(), [&](const PasteboardItem &each) { return each.format == form.format; }))
            found << form.format + QStringLiteral(" added");
    }
    return found.join(QStringLiteral(", "));
}
