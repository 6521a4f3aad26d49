#include "EditorScreenshot.h"
#include "ui/editor/model/EditorLibraryFixture.h"

#include "platform/fake/FakeEventLog.h"
#include "platform/fake/FakePasteboard.h"
#include "ui/editor/AsyncDataImage.h"
#include "ui/editor/ImageDropZone.h"
#include "ui/editor/ImageMetadataRow.h"
#include "ui/editor/SnippetImageContentEditor.h"
#include "ui/editor/model/SnippetEditorDerivedState.h"

#include "testsupport/QtPrinters.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

QByteArray encoded(const char *format, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xE0, 0x70, 0x20));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class SnippetImageContentEditorTest : public EditorLibraryFixture
{
protected:
    void open(Snippet snippet)
    {
        snippet.contentType = ContentType::Image;
        edited = snippet;
        loadLibrary({snippet});
        binding = bind(snippet);
        derived = std::make_unique<SnippetEditorDerivedState>(*binding);
        editor = std::make_unique<SnippetImageContentEditor>(*binding, *derived, pasteboard);
        editor->resize(560, 320);
        editor->show();
    }

    void TearDown() override
    {
        editor.reset();
        derived.reset();
        binding.reset();
        EditorLibraryFixture::TearDown();
    }

    bool showsPreview() const { return editor->dropZone().isHidden() && editor->preview().isVisible(); }

    Snippet edited;
    FakeEventLog log;
    FakePasteboard pasteboard {log};
    std::unique_ptr<SnippetEditorBinding> binding;
    std::unique_ptr<SnippetEditorDerivedState> derived;
    std::unique_ptr<SnippetImageContentEditor> editor;
};

TEST_F(SnippetImageContentEditorTest, APastedImageIsStoredAsPngAndShownWithItsSize)
{
    open(SnippetFixtures::snippet(QStringLiteral(";logo")));
    EXPECT_FALSE(editor->dropZone().isHidden());
    saveEditorScreenshot(*editor, QStringLiteral("image-drop"));
    editor->dropZone().setTargeted(true);
    saveEditorScreenshot(*editor, QStringLiteral("image-targeted"));
    editor->dropZone().setTargeted(false);

    pasteboard.write(Pasteboard::Selection::clipboard, plainTextContent(QStringLiteral("only text")));
    editor->dropZone().findChild<QPushButton *>(QStringLiteral("image-paste"))->click();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->dropZone().isHidden()) << "text is no image";

    pasteboard.write(Pasteboard::Selection::clipboard, {{QStringLiteral("image/bmp"), encoded("BMP", {120, 80})}});
    editor->dropZone().findChild<QPushButton *>(QStringLiteral("image-paste"))->click();
    ASSERT_TRUE(waitUntil([&] { return showsPreview(); }));
    EXPECT_TRUE(binding->snippet().imageFileName == QStringLiteral("Pasted Image.png"));
    ASSERT_TRUE(waitUntil([&] { return editor->metadata().texts().size() == 3 && editor->preview().hasImage(); }));
    const QStringList texts = editor->metadata().texts();
    EXPECT_EQ(texts[0], QStringLiteral("Size: 120 x 80"));
    EXPECT_EQ(texts[1], QStringLiteral("\u2022"));
    EXPECT_TRUE(texts[2].endsWith(QStringLiteral("bytes")) || texts[2].endsWith(QStringLiteral("KB")));
    saveEditorScreenshot(*editor, QStringLiteral("image-preview"));

    // The library keeps the named picture's file through later edits.
    ASSERT_TRUE(waitUntil([&] { return files.images().contains(edited.id); }));
    EXPECT_TRUE(files.images().value(edited.id).startsWith("\x89PNG"));
    Snippet relabelled = binding->snippet();
    relabelled.label = QStringLiteral("Logo");
    binding->write(relabelled);
    ASSERT_TRUE(waitUntil([&] { return stored(edited.id).label == QStringLiteral("Logo"); }));
    EXPECT_TRUE(files.images().contains(edited.id));
}

// A large image from a slow owner (encoded on request) takes its time: the
// paste waits for it without holding the main thread, and the image the
// owner sends then is stored; a file list offered instead gives its file.
TEST_F(SnippetImageContentEditorTest, APasteWaitsForASlowOwnerOffTheMainThread)
{
    open(SnippetFixtures::snippet(QStringLiteral(";logo")));
    pasteboard.ownerIsSlow = true;
    pasteboard.copyByAnotherProgram(
        Pasteboard::Selection::clipboard, {{QStringLiteral("image/bmp"), encoded("BMP", {64, 48})}});
    editor->dropZone().findChild<QPushButton *>(QStringLiteral("image-paste"))->click();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->dropZone().isHidden()) << "nothing is taken before the owner has sent it";

    pasteboard.sendHeldReads();
    ASSERT_TRUE(waitUntil([&] { return showsPreview(); }));
    EXPECT_EQ(binding->snippet().imageFileName, QStringLiteral("Pasted Image.png"));
    ASSERT_TRUE(waitUntil([&] { return editor->metadata().texts().value(0) == QStringLiteral("Size: 64 x 48"); }));

    editor->metadata().findChild<QPushButton *>(QStringLiteral("image-remove"))->click();
    QTemporaryDir folder;
    QFile photo(folder.filePath(QStringLiteral("photo.jpg")));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.write(encoded("JPEG", {40, 30}));
    photo.close();
    pasteboard.copyByAnotherProgram(Pasteboard::Selection::clipboard,
        {{QStringLiteral("text/plain"), QByteArray("photo.jpg")},
            {QStringLiteral("text/uri-list"), "# a comment\r\n" + QUrl::fromLocalFile(photo.fileName()).toEncoded()}});
    editor->dropZone().findChild<QPushButton *>(QStringLiteral("image-paste"))->click();
    pasteboard.sendHeldReads();
    ASSERT_TRUE(waitUntil([&] { return editor->metadata().texts().value(0) == QStringLiteral("Size: 40 x 30"); }));
    EXPECT_EQ(binding->snippet().imageFileName, QStringLiteral("Pasted Image.png"));
}

TEST_F(SnippetImageContentEditorTest, RemovingClearsBothBytesAndBringsTheDropZoneBack)
{
    Snippet snippet = SnippetFixtures::snippet(QStringLiteral(";logo"));
    snippet.imageData = QByteArray("not an image at all");
    snippet.imageFileName = QStringLiteral("notes.txt");
    open(snippet);
    ASSERT_TRUE(showsPreview());
    ASSERT_TRUE(waitUntil([&] { return editor->metadata().texts() == QStringList {QStringLiteral("19 bytes")}; }))
        << "no size for bytes that are no image";
    EXPECT_FALSE(editor->preview().hasImage());

    editor->metadata().findChild<QPushButton *>(QStringLiteral("image-remove"))->click();
    EXPECT_FALSE(editor->dropZone().isHidden());
    EXPECT_EQ(binding->snippet().imageData, std::nullopt);
    EXPECT_EQ(binding->snippet().imageFileName, std::nullopt);
    EXPECT_EQ(derived->sidecarImageData(), std::nullopt);
}

TEST_F(SnippetImageContentEditorTest, ADroppedFileOverTheBoundIsRefusedWithALine)
{
    open(SnippetFixtures::snippet(QStringLiteral(";logo")));
    QTemporaryDir folder;
    QFile large(folder.filePath(QStringLiteral("huge.png")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(ImageIntake::maximumBytes + 1));
    large.close();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(large.fileName())});
    editor->dropZone().takeDrop(data);
    auto *refusal = editor->findChild<QLabel *>(QStringLiteral("image-intake-refusal"));
    ASSERT_TRUE(waitUntil([&] { return !refusal->isHidden(); }));
    EXPECT_EQ(refusal->text(), QStringLiteral("This image is larger than 25 MB and was not added."));
    EXPECT_EQ(binding->snippet().imageData, std::nullopt);

    const QString photo = folder.filePath(QStringLiteral("photo.jpg"));
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encoded("JPEG", {40, 30}));
    file.close();
    data.setUrls({QUrl::fromLocalFile(photo)});
    editor->dropZone().takeDrop(data);
    ASSERT_TRUE(waitUntil([&] { return showsPreview(); }));
    EXPECT_TRUE(refusal->isHidden());
    EXPECT_EQ(binding->snippet().imageFileName, QStringLiteral("photo.jpg"));
}

} // namespace
