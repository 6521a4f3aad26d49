#include "ui/editor/model/ImageIntake.h"

#include "platform/Pasteboard.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ImageIntake {

namespace {

std::optional<QUrl> firstLocalFile(const QList<QUrl> &urls)
{
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return std::nullopt;
    return urls.first();
}

class FileDescriptor final
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    { }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

QString droppedImageName(const QString &mimeType)
{
    QString extension = mimeType.mid(mimeType.indexOf(u'/') + 1).section(u'+', 0, 0);
    if (extension == u"jpeg")
        extension = QStringLiteral("jpg");
    const bool plain = !extension.isEmpty() && extension.size() <= 10
        && std::all_of(extension.cbegin(), extension.cend(),
            [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-'; });
    if (!plain)
        return QStringLiteral("Dropped Image");
    return QStringLiteral("Dropped Image.") + extension;
}

// Only the form an offer is made of is fetched: the first image, else the
// file list.
QStringList imageOrFileChoice(const QStringList &offered)
{
    const auto image = std::find_if(offered.cbegin(), offered.cend(),
        [](const QString &format) { return format.startsWith(QStringLiteral("image/")); });
    if (image != offered.cend())
        return {*image};
    const QString fileList = QStringLiteral("text/uri-list");
    return offered.contains(fileList) ? QStringList {fileList} : QStringList();
}

Offer offerIn(const PasteboardContent &content)
{
    for (const PasteboardItem &item : content) {
        if (item.format.startsWith(QStringLiteral("image/")))
            return {.imageBytes = item.data, .imageFormat = item.format, .fileUrl = std::nullopt};
    }
    QList<QUrl> urls;
    for (const PasteboardItem &item : content) {
        if (item.format != u"text/uri-list")
            continue;
        for (const QByteArray &line : item.data.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (!trimmed.isEmpty() && !trimmed.startsWith('#'))
                urls << QUrl::fromEncoded(trimmed);
        }
    }
    return {.imageBytes = std::nullopt, .imageFormat = {}, .fileUrl = firstLocalFile(urls)};
}

} // namespace

Offer offerOf(const QMimeData &data)
{
    for (const QString &format : data.formats()) {
        if (format.startsWith(QStringLiteral("image/")))
            return {.imageBytes = data.data(format), .imageFormat = format, .fileUrl = std::nullopt};
    }
    return {.imageBytes = std::nullopt, .imageFormat = {}, .fileUrl = firstLocalFile(data.urls())};
}

QFuture<Offer> offerOf(Pasteboard &pasteboard)
{
    return pasteboard.readInBackground(Pasteboard::Selection::clipboard, imageOrFileChoice)
        .then([](const std::optional<PasteboardContent> &content) { return content ? offerIn(*content) : Offer {}; });
}

Result readLocalFile(const QString &path)
{
    // Non-blocking, so that opening a FIFO cannot wait for a writer; the
    // type is then checked on what was opened, not on the name.
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status
    { };
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return Refusal::Unusable;
    if (status.st_size > maximumBytes)
        return Refusal::TooLarge;
    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t read = ::read(file.get(), buffer, sizeof buffer);
        if (read < 0) {
            if (errno == EINTR)
                continue;
            return Refusal::Unusable;
        }
        if (read == 0)
            break;
        bytes.append(buffer, read);
        // The file may have grown since it was measured.
        if (bytes.size() > maximumBytes)
            return Refusal::TooLarge;
    }
    return Image {.bytes = bytes, .fileName = QFileInfo(path).fileName()};
}

Result takeDropped(const Offer &offer)
{
    if (offer.imageBytes) {
        if (offer.imageBytes->size() > maximumBytes)
            return Refusal::TooLarge;
        return Image {.bytes = *offer.imageBytes, .fileName = droppedImageName(offer.imageFormat)};
    }
    if (offer.fileUrl)
        return readLocalFile(offer.fileUrl->toLocalFile());
    return Refusal::Unusable;
}

Result takePasted(const Offer &offer)
{
    Result taken = takeDropped(offer);
    auto *image = std::get_if<Image>(&taken);
    if (!image)
        return taken;
    std::optional<QByteArray> png = convertToPng(image->bytes);
    if (!png)
        return Refusal::Unusable;
    if (png->size() > maximumBytes)
        return Refusal::TooLarge;
    return Image {.bytes = *png, .fileName = QStringLiteral("Pasted Image.png")};
}

std::optional<QByteArray> convertToPng(const QByteArray &bytes)
{
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

std::optional<QSize> pixelSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid())
        return std::nullopt;
    return size;
}

QString refusalText(Refusal refusal)
{
    if (refusal == Refusal::TooLarge)
        return QCoreApplication::translate("ImageIntake", "This image is larger than 25 MB and was not added.");
    return {};
}

} // namespace ImageIntake
