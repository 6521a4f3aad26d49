#include "ui/editor/ImageDropZone.h"

#include "ui/editor/model/BackgroundWork.h"
#include "ui/library/FileChooser.h"
#include "ui/library/Theme.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

RoundedPanel::Look lookFor(bool targeted)
{
    return {
        .fill =
            [targeted](const QPalette &palette) {
                return targeted ? Theme::Color::appAccentTint().resolved(palette) : QColor(Qt::transparent);
            },
        .outline =
            [targeted](const QPalette &palette) {
                if (targeted)
                    return Theme::Color::appAccent().resolved(palette);
                return RoundedPanel::role(QPalette::PlaceholderText, 0.5)(palette);
            },
        .cornerRadius = 8,
        .outlineWidth = 2,
        .dashLength = 8,
    };
}

// Judged by the formats alone: a drag's bytes are fetched only on the drop.
bool acceptable(const QMimeData &data)
{
    const QStringList formats = data.formats();
    const bool hasImage = std::any_of(formats.cbegin(), formats.cend(),
        [](const QString &format) { return format.startsWith(QStringLiteral("image/")); });
    return hasImage || (data.hasUrls() && data.urls().constFirst().isLocalFile());
}

} // namespace

ImageDropZone::ImageDropZone(Pasteboard &pasteboard, Delivery onIntake, QWidget *parent)
    : RoundedPanel(lookFor(false), parent)
    , m_pasteboard(pasteboard)
    , m_onIntake(std::move(onIntake))
{
    setObjectName(QStringLiteral("image-drop-zone"));
    setAccessibleName(tr("Image drop zone \u2014 choose a file, paste from clipboard, or drag and drop an image"));
    setAcceptDrops(true);
    setFixedHeight(180);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *symbol = new QLabel(this);
    symbol->setPixmap(
        Theme::symbol(QStringLiteral("insert-image"), QStyle::SP_FileIcon).pixmap(40, 40, QIcon::Disabled));
    auto *title = new QLabel(tr("Drop an image here"), this);
    title->setFont(Theme::Font::appHeadline());
    title->setForegroundRole(QPalette::PlaceholderText);
    auto *orText = new QLabel(tr("or"), this);
    orText->setFont(Theme::Font::appCaption());
    orText->setEnabled(false);
    auto *choose = new QPushButton(tr("Choose File..."), this);
    choose->setObjectName(QStringLiteral("image-choose-file"));
    choose->setAccessibleDescription(tr("Opens a file picker to select an image"));
    auto *paste = new QPushButton(tr("Paste from Clipboard"), this);
    paste->setObjectName(QStringLiteral("image-paste"));
    paste->setAccessibleDescription(tr("Pastes an image from the clipboard"));
    connect(choose, &QPushButton::clicked, this, &ImageDropZone::chooseFile);
    connect(paste, &QPushButton::clicked, this, &ImageDropZone::pasteFromClipboard);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    buttons->addWidget(choose);
    buttons->addWidget(paste);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch();
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(orText, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    layout->addStretch();
}

void ImageDropZone::setTargeted(bool targeted)
{
    if (targeted == m_isTargeted)
        return;
    m_isTargeted = targeted;
    setLook(lookFor(targeted));
}

void ImageDropZone::chooseFile()
{
    QFileDialog *dialog = FileChooser::make(window(), QStringLiteral("image-file-picker"));
    dialog->setWindowTitle(tr("Choose Image"));
    dialog->setNameFilter(tr("Images (*.png *.jpg *.jpeg *.gif *.tif *.tiff *.bmp)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (!path.isEmpty())
            intake([path] { return ImageIntake::readLocalFile(path); });
    });
    dialog->open();
}

void ImageDropZone::pasteFromClipboard()
{
    // The clipboard's owner may take seconds over a large image: it is read,
    // like the image converted, off the main thread.
    whenFinished(this,
        ImageIntake::offerOf(m_pasteboard)
            .then(QtFuture::Launch::Async,
                [](const ImageIntake::Offer &offer) { return ImageIntake::takePasted(offer); }),
        m_onIntake);
}

void ImageDropZone::takeDrop(const QMimeData &data)
{
    intake([offer = ImageIntake::offerOf(data)] { return ImageIntake::takeDropped(offer); });
}

void ImageDropZone::intake(std::function<ImageIntake::Result()> work)
{
    runInBackground(this, std::move(work), [this](const ImageIntake::Result &result) { m_onIntake(result); });
}

void ImageDropZone::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptable(*event->mimeData()))
        return;
    event->acceptProposedAction();
    setTargeted(true);
}

void ImageDropZone::dragLeaveEvent(QDragLeaveEvent *)
{
    setTargeted(false);
}

void ImageDropZone::dropEvent(QDropEvent *event)
{
    setTargeted(false);
    if (!acceptable(*event->mimeData()))
        return;
    event->acceptProposedAction();
    takeDrop(*event->mimeData());
}
