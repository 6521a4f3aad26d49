#include "ui/editor/model/ImageIntake.h"
#include "ui/editor/model/ByteCountText.h"

#include "testsupport/QtPrinters.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace ImageIntake;

QByteArray encoded(const char *format, QSize size = {3, 2})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class ImageIntakeTest : public ::testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir folder;
};

TEST_F(ImageIntakeTest, ADropTakesImageBytesBeforeFilesAndOnlyTheFirstFile)
{
    const QByteArray jpeg = encoded("JPEG");
    const QString first = write(QStringLiteral("first.jpg"), jpeg);
    const QString second = write(QStringLiteral("second.png"), encoded("PNG"));

    QMimeData both;
    both.setData(QStringLiteral("image/png"), QByteArray("delivered"));
    both.setUrls({QUrl::fromLocalFile(first)});
    EXPECT_EQ(takeDropped(offerOf(both)), Result(Image {QByteArray("delivered"), QStringLiteral("Dropped Image.png")}))
        << "stored as delivered and unchecked, with a name that keeps its file";
    QMimeData odd;
    odd.setData(QStringLiteral("image/svg+xml"), QByteArray("<svg/>"));
    EXPECT_EQ(takeDropped(offerOf(odd)), Result(Image {QByteArray("<svg/>"), QStringLiteral("Dropped Image.svg")}));

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    EXPECT_EQ(takeDropped(offerOf(files)), Result(Image {jpeg, QStringLiteral("first.jpg")}));

    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/a.png"))});
    EXPECT_EQ(takeDropped(offerOf(remote)), Result(Refusal::Unusable));
    EXPECT_EQ(takeDropped(offerOf(QMimeData())), Result(Refusal::Unusable));
}

TEST_F(ImageIntakeTest, OnlyLocalRegularFilesWithinTheBoundAreRead)
{
    const QString fifo = folder.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(readLocalFile(fifo), Result(Refusal::Unusable)) << "returns at once, no writer needed";
    EXPECT_EQ(readLocalFile(folder.path()), Result(Refusal::Unusable));
    EXPECT_EQ(readLocalFile(folder.filePath(QStringLiteral("missing.png"))), Result(Refusal::Unusable));
    EXPECT_EQ(readLocalFile(QStringLiteral("/dev/zero")), Result(Refusal::Unusable));

    QFile large(folder.filePath(QStringLiteral("large.png")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(maximumBytes + 1));
    large.close();
    EXPECT_EQ(readLocalFile(large.fileName()), Result(Refusal::TooLarge));
    EXPECT_EQ(refusalText(Refusal::TooLarge), QStringLiteral("This image is larger than 25 MB and was not added."));
    ASSERT_TRUE(large.resize(maximumBytes));
    EXPECT_TRUE(std::holds_alternative<Image>(readLocalFile(large.fileName()))) << "the bound itself is allowed";
}

TEST_F(ImageIntakeTest, APasteIsStoredAsPngWithoutAName)
{
    QMimeData bitmap;
    bitmap.setData(QStringLiteral("image/bmp"), encoded("BMP"));
    const Result pasted = takePasted(offerOf(bitmap));
    ASSERT_TRUE(std::holds_alternative<Image>(pasted));
    const Image &image = std::get<Image>(pasted);
    EXPECT_TRUE(image.bytes.startsWith("\x89PNG"));
    EXPECT_EQ(image.fileName, QStringLiteral("Pasted Image.png"));
    EXPECT_EQ(pixelSize(image.bytes), QSize(3, 2));

    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(write(QStringLiteral("photo.jpg"), encoded("JPEG")))});
    const Result pastedFile = takePasted(offerOf(file));
    ASSERT_TRUE(std::holds_alternative<Image>(pastedFile));
    EXPECT_TRUE(std::get<Image>(pastedFile).bytes.startsWith("\x89PNG"));
    EXPECT_EQ(std::get<Image>(pastedFile).fileName, QStringLiteral("Pasted Image.png"));

    QMimeData text;
    text.setText(QStringLiteral("just text"));
    EXPECT_EQ(takePasted(offerOf(text)), Result(Refusal::Unusable));
    QMimeData broken;
    broken.setData(QStringLiteral("image/png"), QByteArray("not an image"));
    EXPECT_EQ(takePasted(offerOf(broken)), Result(Refusal::Unusable));
    EXPECT_EQ(pixelSize(QByteArray("not an image")), std::nullopt);
}

struct ByteCountCase
{
    qint64 bytes;
    const char *text;
};

class ByteCountTextTest : public ::testing::TestWithParam<ByteCountCase>
{ };

TEST_P(ByteCountTextTest, WritesFileSizes)
{
    EXPECT_EQ(byteCountText(GetParam().bytes), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ByteCountTextTest,
    ::testing::Values(ByteCountCase {0, "0 bytes"}, ByteCountCase {1, "1 byte"}, ByteCountCase {999, "999 bytes"},
        ByteCountCase {12'345, "12 KB"}, ByteCountCase {999'600, "1 MB"}, ByteCountCase {2'500'000, "2.5 MB"},
        ByteCountCase {3'000'000, "3 MB"}, ByteCountCase {1'234'567'890, "1.23 GB"}));

} // namespace
