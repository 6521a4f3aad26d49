#include "platform/linux/X11Pasteboard.h"

#include "base/Logging.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <atomic>
#include <memory>

namespace {
VERBATIX_LOGGING_CATEGORY(lcPasteboard, "Pasteboard")

// Targets of the selection protocol itself, which Qt lists among the owner's
// formats; every owner answers them for its own content.
const QStringList protocolTargets {QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"), QStringLiteral("TIMESTAMP"),
    QStringLiteral("SAVE_TARGETS"), QStringLiteral("DELETE"), QStringLiteral("INSERT_SELECTION"),
    QStringLiteral("INSERT_PROPERTY")};

// Qt gives up on an owner after its own time-out and returns no bytes; a read
// this slow means the owner no longer answers.
constexpr qint64 unansweredReadMs = 1000;

QClipboard::Mode modeOf(Pasteboard::Selection selection)
{
    return selection == Pasteboard::Selection::clipboard ? QClipboard::Clipboard : QClipboard::Selection;
}

int indexOf(Pasteboard::Selection selection)
{
    return selection == Pasteboard::Selection::clipboard ? 0 : 1;
}

// Our offer on a selection; notes when a requestor asks for its bytes.
class OfferedMimeData final : public QMimeData
{
public:
    explicit OfferedMimeData(std::shared_ptr<std::atomic_bool> fetched)
        : m_fetched(std::move(fetched))
    { }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        m_fetched->store(true);
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::shared_ptr<std::atomic_bool> m_fetched;
};

// Qt hands out our own offer only while the server names Qt's window as the
// selection's owner.
bool owns(QClipboard::Mode mode, const QPointer<QMimeData> &offer)
{
    return offer && QGuiApplication::clipboard()->mimeData(mode) == offer.data();
}

} // namespace

struct X11Pasteboard::Private
{
    // Our current offer on each selection; Qt deletes it when another
    // program takes the selection.
    QPointer<QMimeData> offers[2];
    // Shared with the offers, which the clipboard may keep beyond our life.
    std::shared_ptr<std::atomic_bool> fetched[2]
        = {std::make_shared<std::atomic_bool>(false), std::make_shared<std::atomic_bool>(false)};
    quint64 clipboardChanges = 0;
    QMetaObject::Connection changeNotices;
};

std::unique_ptr<X11Pasteboard> X11Pasteboard::create()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return std::unique_ptr<X11Pasteboard>(new X11Pasteboard(std::make_unique<Private>()));
}

X11Pasteboard::X11Pasteboard(std::unique_ptr<Private> d)
    : d(std::move(d))
{
    Private *state = this->d.get();
    state->changeNotices
        = QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [state](QClipboard::Mode mode) {
              if (mode == QClipboard::Clipboard)
                  ++state->clipboardChanges;
          });
}

X11Pasteboard::~X11Pasteboard()
{
    QObject::disconnect(d->changeNotices);
}

PasteboardContent X11Pasteboard::snapshot(Selection selection)
{
    const QMimeData *offered = QGuiApplication::clipboard()->mimeData(modeOf(selection));
    if (!offered)
        return {};
    PasteboardContent content;
    QStringList formats = offered->formats();
    formats.removeIf([](const QString &format) { return protocolTargets.contains(format); });
    for (qsizetype index = 0; index < formats.size(); ++index) {
        QElapsedTimer read;
        read.start();
        QByteArray data = offered->data(formats[index]);
        if (!data.isEmpty()) {
            content.append({formats[index], std::move(data)});
            continue;
        }
        qCWarning(lcPasteboard) << "cannot read the selection's format" << formats[index];
        if (read.elapsed() >= unansweredReadMs) {
            qCWarning(lcPasteboard) << "the selection's owner does not answer; leaving out" << formats.mid(index + 1);
            break;
        }
    }
    return content;
}

bool X11Pasteboard::write(Selection selection, const PasteboardContent &content)
{
    const int index = indexOf(selection);
    const QClipboard::Mode mode = modeOf(selection);
    d->fetched[index]->store(false);
    if (content.isEmpty()) {
        d->offers[index] = nullptr;
        QGuiApplication::clipboard()->clear(mode);
        return true;
    }
    auto *offer = new OfferedMimeData(d->fetched[index]);
    for (const PasteboardItem &item : content)
        offer->setData(item.format, item.data);
    d->offers[index] = offer;
    QGuiApplication::clipboard()->setMimeData(offer, mode);
    // The server refuses the selection to a request older than the current
    // owner's.
    if (owns(mode, d->offers[index]))
        return true;
    qCWarning(lcPasteboard) << "the display did not give the selection to this program";
    return false;
}

bool X11Pasteboard::changedSinceOurWrite(Selection selection)
{
    const int index = indexOf(selection);
    if (!d->offers[index]) {
        // We gave the selection up: anything on it now is another program's.
        const QMimeData *current = QGuiApplication::clipboard()->mimeData(modeOf(selection));
        return current && !current->formats().isEmpty();
    }
    return !owns(modeOf(selection), d->offers[index]);
}

bool X11Pasteboard::wasFetched(Selection selection) const
{
    return d->fetched[indexOf(selection)]->load();
}

quint64 X11Pasteboard::changeCount() const
{
    return d->clipboardChanges;
}

QStringList X11Pasteboard::formats(Selection selection)
{
    // Qt asks the owner for its TARGETS once per change and keeps the answer.
    const QMimeData *offered = QGuiApplication::clipboard()->mimeData(modeOf(selection));
    if (!offered)
        return {};
    QStringList formats = offered->formats();
    formats.removeIf([](const QString &format) { return protocolTargets.contains(format); });
    return formats;
}

QByteArray X11Pasteboard::data(Selection selection, const QString &format)
{
    // An owner that does not answer costs Qt's own time-out, once per call.
    const QMimeData *offered = QGuiApplication::clipboard()->mimeData(modeOf(selection));
    return offered ? offered->data(format) : QByteArray();
}
