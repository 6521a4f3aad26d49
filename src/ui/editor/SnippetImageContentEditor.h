#pragma once

#include "ui/editor/model/ImageIntake.h"

#include <QWidget>

class AsyncDataImage;
class ImageDropZone;
class ImageMetadataRow;
class Pasteboard;
class QLabel;
class SnippetEditorBinding;
class SnippetEditorDerivedState;

// The content of an image snippet: the drop zone while it has no picture,
// else the preview with its size and a remove button. The snippet's own
// bytes win over those read from the library's file. An image taken in is
// stored unchanged (a paste as PNG) with a file name, which keeps the
// library from dropping its file at the snippet's next change.
class SnippetImageContentEditor final : public QWidget
{
    Q_OBJECT

public:
    SnippetImageContentEditor(SnippetEditorBinding &binding, SnippetEditorDerivedState &derived, Pasteboard &pasteboard,
        QWidget *parent = nullptr);

    ImageDropZone &dropZone() const { return *m_dropZone; }
    AsyncDataImage &preview() const { return *m_preview; }
    ImageMetadataRow &metadata() const { return *m_metadata; }

private:
    void store(const ImageIntake::Result &result);
    void remove();
    void refresh();

    SnippetEditorBinding &m_binding;
    SnippetEditorDerivedState &m_derived;
    ImageDropZone *m_dropZone;
    QLabel *m_refusal;
    QWidget *m_previewBox;
    AsyncDataImage *m_preview;
    ImageMetadataRow *m_metadata;
};
