#include "ui/editor/RichTextEditor.h"

#include "rendering/RtfWriter.h"
#include "ui/editor/RichTextDocument.h"
#include "ui/editor/RichTextView.h"

#include <QAction>
#include <QColorDialog>
#include <QFontDialog>
#include <QMenu>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The page takes the desktop's field colours like every other field: text
// without a colour of its own shows in the palette's text colour here and
// takes the target document's own text colour when pasted.
constexpr auto viewStyle = "QTextEdit { border: 1px solid rgba(128, 128, 128, 77); border-radius: 6px; }";

double roundedToHalfPoints(double pointSize)
{
    return std::lround(pointSize * 2) / 2.0;
}

// The character under the selection's start, or the typing attributes.
QTextCharFormat formatAtSelection(const QTextCursor &cursor)
{
    if (!cursor.hasSelection())
        return cursor.charFormat();
    QTextCursor probe(cursor.document());
    probe.setPosition(cursor.selectionStart() + 1);
    return probe.charFormat();
}

} // namespace

RichTextEditor::RichTextEditor(QWidget *parent)
    : QWidget(parent)
    , m_view(new RichTextView(this))
    , m_fontAction(new QAction(tr("Font…"), this))
    , m_textColorAction(new QAction(tr("Text Color…"), this))
{
    m_view->setObjectName(QStringLiteral("snippet-content-editor"));
    m_view->setAccessibleName(tr("Snippet content"));
    m_view->setMinimumHeight(150);
    m_view->setStyleSheet(QLatin1String(viewStyle));
    m_view->setLineWrapMode(QTextEdit::WidgetWidth);
    m_view->setUndoRedoEnabled(true);
    QFont defaultFont(RichTextAttributes().family);
    defaultFont.setPointSizeF(RichTextAttributes().pointSize());
    m_view->document()->setDefaultFont(defaultFont);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    connect(m_view, &QTextEdit::textChanged, this, &RichTextEditor::textChanged);
    connect(m_view, &QWidget::customContextMenuRequested, this, &RichTextEditor::showContextMenu);
    connect(m_fontAction, &QAction::triggered, this, &RichTextEditor::chooseFont);
    connect(m_textColorAction, &QAction::triggered, this, &RichTextEditor::chooseTextColor);
    addShortcut(QKeySequence::Bold, [this] {
        toggle([](const QTextCharFormat &f) { return f.fontWeight() >= QFont::DemiBold; },
            [](QTextCharFormat &f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    });
    addShortcut(QKeySequence::Italic, [this] {
        toggle([](const QTextCharFormat &f) { return f.fontItalic(); },
            [](QTextCharFormat &f, bool on) { f.setFontItalic(on); });
    });
    addShortcut(QKeySequence::Underline, [this] {
        toggle([](const QTextCharFormat &f) { return f.underlineStyle() != QTextCharFormat::NoUnderline; },
            [](QTextCharFormat &f, bool on) { f.setFontUnderline(on); });
    });
}

QTextEdit *RichTextEditor::textView() const
{
    return m_view;
}

void RichTextEditor::setAttributedText(const RichText &text)
{
    const RichText wanted = text.normalized();
    if (wanted == m_shown)
        return;
    QTextDocument *document = m_view->document();
    const QTextCursor selection = m_view->textCursor();
    const int location = selection.selectionStart();
    const int length = selection.selectionEnd() - location;

    m_isUpdating = true;
    // Turning undo off and on again empties the history: the user's edits
    // it holds belong to the text being replaced.
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.select(QTextCursor::Document);
    RichTextDocument::insert(cursor, wanted);
    document->setUndoRedoEnabled(true);
    m_shown = RichTextDocument::read(*document);

    const int end = document->characterCount() - 1;
    if (location <= end) {
        QTextCursor restored(document);
        restored.setPosition(location);
        restored.setPosition(location + qMax(0, qMin(end - location, length)), QTextCursor::KeepAnchor);
        m_view->setTextCursor(restored);
    }
    m_isUpdating = false;
}

void RichTextEditor::textChanged()
{
    if (m_isUpdating)
        return;
    RichText edited = RichTextDocument::read(*m_view->document());
    if (edited == m_shown)
        return;
    m_shown = std::move(edited);
    emit attributedTextEdited(m_shown);
    emit dataEdited(RtfWriter::write(m_shown));
}

void RichTextEditor::toggle(
    const std::function<bool(const QTextCharFormat &)> &isOn, const std::function<void(QTextCharFormat &, bool)> &set)
{
    QTextCharFormat format;
    set(format, !isOn(formatAtSelection(m_view->textCursor())));
    m_view->mergeCurrentCharFormat(format);
}

void RichTextEditor::applyFont(const QFont &font)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList {font.family()});
    if (font.pointSizeF() > 0)
        format.setFontPointSize(roundedToHalfPoints(font.pointSizeF()));
    format.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(font.italic());
    format.setFontUnderline(font.underline());
    format.setFontStrikeOut(font.strikeOut());
    m_view->mergeCurrentCharFormat(format);
}

void RichTextEditor::applyTextColor(const QColor &color)
{
    QTextCharFormat format;
    format.setForeground(QColor(color.rgb()));
    m_view->mergeCurrentCharFormat(format);
}

void RichTextEditor::chooseFont()
{
    const RichTextAttributes current = RichTextDocument::attributes(formatAtSelection(m_view->textCursor()));
    QFont initial(current.family);
    initial.setPointSizeF(current.pointSize() > 0 ? current.pointSize() : RichTextAttributes().pointSize());
    initial.setBold(current.bold);
    initial.setItalic(current.italic);
    initial.setUnderline(current.underline);
    initial.setStrikeOut(current.strike);
    bool chosen = false;
    const QFont font = QFontDialog::getFont(&chosen, initial, this, tr("Font"));
    if (chosen)
        applyFont(font);
}

void RichTextEditor::chooseTextColor()
{
    const RichTextAttributes current = RichTextDocument::attributes(formatAtSelection(m_view->textCursor()));
    const QColor color
        = QColorDialog::getColor(QColor(current.foreground.value_or(qRgb(0, 0, 0))), this, tr("Text Color"));
    if (color.isValid())
        applyTextColor(color);
}

void RichTextEditor::showContextMenu(const QPoint &position)
{
    QMenu *menu = m_view->createStandardContextMenu(position);
    menu->addSeparator();
    menu->addAction(m_fontAction);
    menu->addAction(m_textColorAction);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_view->viewport()->mapToGlobal(position));
}

void RichTextEditor::addShortcut(const QKeySequence &keys, const std::function<void()> &action)
{
    auto *shortcut = new QAction(this);
    shortcut->setShortcut(keys);
    shortcut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QAction::triggered, this, action);
    addAction(shortcut);
}
