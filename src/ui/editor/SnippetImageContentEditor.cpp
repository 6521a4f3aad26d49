#include "ui/editor/SnippetImageContentEditor.h"

#include "ui/editor/AsyncDataImage.h"
#include "ui/editor/ImageDropZone.h"
#include "ui/editor/ImageMetadataRow.h"
#include "ui/editor/RoundedPanel.h"
#include "ui/editor/model/SnippetEditorBinding.h"
#include "ui/editor/model/SnippetEditorDerivedState.h"
#include "ui/library/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

SnippetImageContentEditor::SnippetImageContentEditor(
    SnippetEditorBinding &binding, SnippetEditorDerivedState &derived, Pasteboard &pasteboard, QWidget *parent)
    : QWidget(parent)
    , m_binding(binding)
    , m_derived(derived)
    , m_dropZone(new ImageDropZone(
          pasteboard, [this](const ImageIntake::Result &result) { store(result); }, this))
    , m_refusal(new QLabel(this))
    , m_previewBox(new QWidget(this))
    , m_preview(new AsyncDataImage(AsyncDataImage::MaxHeight {200}, QStringLiteral("image-x-generic"), this))
    , m_metadata(new ImageMetadataRow([this] { remove(); }, m_previewBox))
{
    setObjectName(QStringLiteral("image-content-editor"));
    m_refusal->setObjectName(QStringLiteral("image-intake-refusal"));
    m_refusal->setFont(Theme::Font::appCaption());
    m_refusal->setWordWrap(true);
    Theme::useColor(m_refusal, QPalette::WindowText, Theme::Color::appValidationError());
    m_refusal->hide();

    // The preview is framed by an outline of the secondary colour at 30 %.
    auto *frame = new RoundedPanel(
        {.fill = {}, .outline = RoundedPanel::role(QPalette::PlaceholderText, 0.3), .cornerRadius = 8}, m_previewBox);
    auto *framed = new QVBoxLayout(frame);
    framed->setContentsMargins(1, 1, 1, 1);
    m_preview->setParent(frame);
    framed->addWidget(m_preview);
    auto *previewLayout = new QVBoxLayout(m_previewBox);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(8);
    previewLayout->addWidget(frame, 0, Qt::AlignLeft);
    previewLayout->addWidget(m_metadata);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_dropZone);
    layout->addWidget(m_refusal);
    layout->addWidget(m_previewBox);

    connect(&m_binding, &SnippetEditorBinding::changed, this, &SnippetImageContentEditor::refresh);
    connect(&m_derived, &SnippetEditorDerivedState::sidecarImageDataChanged, this, &SnippetImageContentEditor::refresh);
    refresh();
}

void SnippetImageContentEditor::store(const ImageIntake::Result &result)
{
    const auto *image = std::get_if<ImageIntake::Image>(&result);
    if (!image) {
        const QString refusal = ImageIntake::refusalText(std::get<ImageIntake::Refusal>(result));
        m_refusal->setText(refusal);
        m_refusal->setVisible(!refusal.isEmpty());
        return;
    }
    m_refusal->hide();
    Snippet snippet = m_binding.snippet();
    snippet.imageData = image->bytes;
    snippet.imageFileName = image->fileName;
    m_binding.write(snippet);
    m_derived.setSidecarImageData(image->bytes);
}

void SnippetImageContentEditor::remove()
{
    Snippet snippet = m_binding.snippet();
    snippet.imageData.reset();
    snippet.imageFileName.reset();
    m_binding.write(snippet);
    m_derived.setSidecarImageData(std::nullopt);
}

void SnippetImageContentEditor::refresh()
{
    const std::optional<QByteArray> shown = m_derived.displayedImageData();
    // Both stay alive and swap places: an intake's result arrives from inside the drop zone.
    m_dropZone->setVisible(!shown);
    m_previewBox->setVisible(shown.has_value());
    m_preview->setData(shown);
    m_metadata->setData(shown);
}
