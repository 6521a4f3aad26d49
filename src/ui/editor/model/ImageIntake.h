#pragma once

#include <QByteArray>
#include <QFuture>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

class Pasteboard;
class QMimeData;

// How pictures enter an image snippet: dropped, chosen or pasted. Reading
// and converting run in the background (every function here may run on any
// thread); the editor stores what they deliver.
namespace ImageIntake {

// Larger images are refused: the library keeps them in memory and writes
// them with every backup.
inline constexpr qint64 maximumBytes = 25'000'000;

// The library keeps an image snippet's picture only while the snippet names
// a file for it: an unnamed picture's file is removed at the snippet's next
// change. Pictures taken in without a file of their own (pasted, or dropped
// as image data) are therefore given a name.
struct Image
{
    QByteArray bytes;
    QString fileName;

    friend bool operator==(const Image &, const Image &) = default;
};

enum class Refusal {
    // Over maximumBytes.
    TooLarge,
    // Not a local regular file, unreadable, or nothing usable offered.
    Unusable,
};

using Result = std::variant<Image, Refusal>;

// What a drop or a clipboard offers, its first item only: image bytes win
// over a file URL.
struct Offer
{
    std::optional<QByteArray> imageBytes;
    QString imageFormat; // the MIME type of imageBytes
    std::optional<QUrl> fileUrl;
};
Offer offerOf(const QMimeData &data);
// The clipboard's offer, fetched off the calling thread (main thread, like
// the pasteboard): its owner may take seconds to send a large image. Empty
// when nothing usable is offered or the owner does not deliver it.
QFuture<Offer> offerOf(Pasteboard &pasteboard);

// The whole file at a local path, with its name. Only a regular file is
// read: a FIFO, device or socket would block or never end.
Result readLocalFile(const QString &path);
// A dropped offer as stored: image bytes exactly as delivered, named
// "Dropped Image" with their type's extension, else the file's bytes and name.
Result takeDropped(const Offer &offer);
// A pasted offer as stored: always PNG, named "Pasted Image.png"; bytes
// that do not decode as an image are unusable.
Result takePasted(const Offer &offer);
// Image bytes re-encoded as PNG; none when they do not decode.
std::optional<QByteArray> convertToPng(const QByteArray &bytes);

// The pixel size read from the header; none when the bytes are no image.
std::optional<QSize> pixelSize(const QByteArray &bytes);

// The sentence shown under the drop zone for a refusal; empty when it needs none.
QString refusalText(Refusal refusal);

} // namespace ImageIntake
