// A clipboard manager as the desktop's run (Klipper, CopyQ, GPaste): it
// fetches the forms and the text of every new owner of the clipboard and of
// the primary selection at once. Says "ready" once it watches, and
// "fetched" (or "fetched nothing") after each fetch.
//
// With "--hint-after MS" it records copies of the clipboard as Klipper and
// CopyQ 7 do, honouring KDE's password manager hint alone, and slowly: it
// asks for the forms and the text, and MS later for the hint, and says
// "recorded TEXT" when the hint did not come, "skipped" when it did.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    const qsizetype hintOption = arguments.indexOf(QStringLiteral("--hint-after"));
    const int hintAfter = hintOption > 0 ? arguments.value(hintOption + 1).toInt() : -1;
    QClipboard *clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::changed, [clipboard, hintAfter](QClipboard::Mode mode) {
        if (mode == QClipboard::FindBuffer)
            return;
        // Qt asks the owner for its TARGETS, then for UTF8_STRING; each
        // later form it asks of whoever owns the selection then.
        const QMimeData *offered = clipboard->mimeData(mode);
        const QString text = offered && offered->hasText() ? offered->text() : QString();
        if (hintAfter < 0) {
            std::puts(!text.isEmpty() ? "fetched" : "fetched nothing");
        } else if (mode == QClipboard::Clipboard && !text.isEmpty()) {
            QThread::msleep(hintAfter);
            const bool hinted = offered->data(QStringLiteral("x-kde-passwordManagerHint")) == "secret";
            std::puts(hinted ? "skipped" : qPrintable(QStringLiteral("recorded ") + text));
        }
        std::fflush(stdout);
    });
    std::puts("ready");
    std::fflush(stdout);
    return application.exec();
}
