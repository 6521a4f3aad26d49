// A clipboard manager as the desktop's run (Klipper, CopyQ, GPaste): it
// fetches the forms and the text of every new owner of the clipboard and of
// the primary selection at once. Says "ready" once it watches, and
// "fetched" (or "fetched nothing") after each fetch.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QClipboard *clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::changed, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::FindBuffer)
            return;
        // Qt asks the owner for its TARGETS, then for UTF8_STRING.
        const QMimeData *offered = clipboard->mimeData(mode);
        const bool fetched = offered && offered->hasText() && !offered->text().isEmpty();
        std::puts(fetched ? "fetched" : "fetched nothing");
        std::fflush(stdout);
    });
    std::puts("ready");
    std::fflush(stdout);
    return application.exec();
}
