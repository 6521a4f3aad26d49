#include "platform/linux/X11SelectionForms.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace X11SelectionForms {

namespace {

// Targets of the selection protocol itself and server resources.
const QList<QByteArray> targetsWithoutContent {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE",
    "INSERT_SELECTION", "INSERT_PROPERTY", "PIXMAP", "BITMAP", "DRAWABLE", "COLORMAP"};

// Qt offers text/uri-list under this one too, in another encoding.
const QByteArray madeByQt = "text/x-moz-url";

// Qt offers its plain text under all of these; the earlier ones carry it
// best. Of those offered, the best is read as Qt's plain text; the others
// but text/plain;charset=utf-8, which Qt offers as a format of its own, are
// what Qt makes of it.
const QList<QByteArray> plainTextTargets {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT", "STRING"};
const QByteArray plainTextOfItsOwn = "text/plain;charset=utf-8";

} // namespace

bool carriesContent(const QByteArray &target)
{
    return !targetsWithoutContent.contains(target);
}

QList<std::pair<QString, qsizetype>> qtFormatsAmong(const QList<QByteArray> &targets)
{
    QList<std::pair<QString, qsizetype>> forms;
    std::optional<qsizetype> plainText;
    for (qsizetype index = 0; index < targets.size(); ++index) {
        const QByteArray &target = targets[index];
        if (!carriesContent(target) || target == madeByQt)
            continue;
        if (const qsizetype rank = plainTextTargets.indexOf(target); rank >= 0) {
            if (!plainText || rank < plainTextTargets.indexOf(targets[*plainText]))
                plainText = index;
        } else {
            forms.append({QString::fromUtf8(target), index});
        }
    }
    if (plainText)
        forms.prepend({QStringLiteral("text/plain"), *plainText});
    const qsizetype separate = targets.indexOf(plainTextOfItsOwn);
    if (separate >= 0 && plainText != separate)
        forms.append({QString::fromUtf8(plainTextOfItsOwn), separate});
    return forms;
}

QByteArray asQtFormat(const QByteArray &target, QByteArray bytes)
{
    return target == "STRING" ? QString::fromLatin1(bytes).toUtf8() : bytes;
}

PasteboardContent asQtFormats(const PasteboardContent &asOffered)
{
    QList<QByteArray> targets;
    for (const PasteboardItem &item : asOffered)
        targets.append(item.format.toUtf8());
    PasteboardContent content;
    for (const auto &[format, index] : qtFormatsAmong(targets))
        content.append({format, asQtFormat(targets[index], asOffered[index].data)});
    return content;
}

} // namespace X11SelectionForms
