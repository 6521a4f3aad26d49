#include "ui/editor/SnippetEditor.h"

#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"
#include "ui/editor/Divider.h"
#include "ui/editor/SnippetEditorContentSection.h"
#include "ui/editor/SnippetEditorHeaderSection.h"
#include "ui/editor/SnippetEditorOptionsSection.h"
#include "ui/editor/SnippetEditorPreviewSection.h"
#include "ui/editor/SnippetRichTextContentEditor.h"
#include "ui/editor/VersionHistoryView.h"
#include "ui/editor/model/SnippetEditorBinding.h"
#include "ui/editor/model/SnippetEditorDerivedState.h"
#include "ui/library/Confirmation.h"
#include "ui/library/DialogParts.h"
#include "ui/library/Theme.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

QAction *toolbarAction(const QString &name, const QString &text, const QIcon &icon, QObject *parent)
{
    auto *action = new QAction(icon, text, parent);
    action->setObjectName(name);
    action->setToolTip(text);
    return action;
}

} // namespace

SnippetEditor::SnippetEditor(Collaborators collaborators, QWidget *parent)
    : QWidget(parent)
    , m_binding(std::move(collaborators.binding))
    , m_derived(std::make_unique<SnippetEditorDerivedState>(*m_binding))
    , m_settings(collaborators.settings)
    , m_pasteboard(collaborators.pasteboard)
    , m_onDelete(std::move(collaborators.onDelete))
    , m_onCopy(std::move(collaborators.onCopy))
    , m_focusDelay(collaborators.focusDelay)
    , m_sections(collaborators.sections)
    , m_scrollArea(new QScrollArea(this))
{
    setObjectName(QStringLiteral("snippet-editor"));
    m_derived->followSettings(m_settings);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("snippet-editor-column"));
    m_header = new SnippetEditorHeaderSection(*m_binding, *m_derived, column);
    auto *sections = new QVBoxLayout(column);
    sections->setContentsMargins(24, 24, 24, 24);
    sections->setSpacing(24);
    sections->addWidget(m_header);
    sections->addWidget(makeDivider(column));
    sections->addWidget(makeContentSection());
    sections->addWidget(makeDivider(column));
    sections->addWidget(makePreviewSection());
    sections->addWidget(makeDivider(column));
    sections->addWidget(makeOptionsSection());
    sections->addStretch();

    m_scrollArea->setWidget(column);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setMinimumWidth(350);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);

    auto applyWritingTools = [this] {
        const bool allow = m_settings.settings().allowSystemWritingTools;
        m_header->setAllowSystemWritingTools(allow);
        m_content->setAllowSystemWritingTools(allow);
    };
    connect(&m_settings, &SettingsStore::settingsChanged, this, applyWritingTools);
    applyWritingTools();
    buildToolbarActions();
    if (m_binding->snippet().abbreviation.isEmpty())
        qApp->installEventFilter(this);
}

SnippetEditor::~SnippetEditor()
{
    // The sections go first: one may still write its last edit into the
    // binding, which then stores it as it goes.
    delete m_scrollArea;
}

SnippetStore &SnippetEditor::store() const
{
    return m_binding->store();
}

QWidget *SnippetEditor::makeContentSection()
{
    m_content = new SnippetEditorContentSection(*m_binding, *m_derived, m_pasteboard);
    return m_content;
}

// The preview section (what the snippet expands to); an empty slot without
// its services.
QWidget *SnippetEditor::makePreviewSection()
{
    if (!m_sections) {
        auto *slot = new QWidget;
        slot->setObjectName(QStringLiteral("snippet-editor-preview-slot"));
        return slot;
    }
    auto *preview = new SnippetEditorPreviewSection(*m_binding, {m_sections->scripts, m_sections->evaluator, store()});
    const auto showImage = [this, preview] { preview->setImageData(m_derived->displayedImageData()); };
    connect(m_derived.get(), &SnippetEditorDerivedState::sidecarImageDataChanged, preview, showImage);
    connect(m_binding.get(), &SnippetEditorBinding::changed, preview, showImage);
    showImage();
    SnippetRichTextContentEditor &richText = m_content->richTextEditor();
    connect(&richText, &SnippetRichTextContentEditor::attributedTextChanged, preview,
        &SnippetEditorPreviewSection::setRichText);
    preview->setRichText(richText.attributedText());
    return preview;
}

// The options section (enabled, shortcut, options, application filter); an
// empty slot without its services.
QWidget *SnippetEditor::makeOptionsSection()
{
    if (!m_sections) {
        auto *slot = new QWidget;
        slot->setObjectName(QStringLiteral("snippet-editor-options-slot"));
        return slot;
    }
    return new SnippetEditorOptionsSection(*m_binding, {m_settings, m_sections->makeRecording, m_sections->workspace});
}

void SnippetEditor::buildToolbarActions()
{
    QAction *history = toolbarAction(QStringLiteral("snippet-version-history"), tr("Version History"),
        Theme::symbol(QStringLiteral("document-open-recent"), QStyle::SP_BrowserReload), this);
    QAction *copy = toolbarAction(QStringLiteral("snippet-copy"), tr("Copy to Clipboard"),
        Theme::symbol(QStringLiteral("edit-copy"), QStyle::SP_FileIcon), this);
    QAction *duplicate = toolbarAction(QStringLiteral("snippet-duplicate"), tr("Duplicate Snippet"),
        Theme::symbol(QStringLiteral("edit-duplicate"), QStyle::SP_FileDialogNewFolder), this);
    QAction *remove = toolbarAction(QStringLiteral("snippet-delete"), tr("Delete Snippet"),
        Theme::symbol(QStringLiteral("edit-delete"), QStyle::SP_TrashIcon), this);
    connect(history, &QAction::triggered, this, &SnippetEditor::showVersionHistory);
    connect(copy, &QAction::triggered, this, [this] {
        if (m_onCopy)
            m_onCopy();
    });
    connect(duplicate, &QAction::triggered, this, [this] { store().duplicateSnippet(m_binding->snippet()); });
    connect(remove, &QAction::triggered, this, &SnippetEditor::confirmDeletion);
    m_toolbarActions = {history, copy, duplicate, remove};
    addActions(m_toolbarActions);
}

// The version history sheet, window-modal; a restore goes through the
// library, which first keeps the current state as a version.
void SnippetEditor::showVersionHistory()
{
    if (!m_sections)
        return;
    const QUuid id = m_binding->id();
    SnippetStore &library = store();
    auto *history = new VersionHistoryView(m_binding->snippet(),
        {m_sections->versions, library,
            [this, &library, id](const SnippetVersion &version) {
                // An edit not yet stored goes first, so the restore saves it as
                // the version before.
                m_binding->flush();
                library.restoreVersion(id, version);
            }},
        this);
    DialogParts::openWindowModal(history);
}

void SnippetEditor::confirmDeletion()
{
    const QString title = m_binding->snippet().displayTitle();
    QWidget *box = askToConfirm(this, tr("Delete Snippet"),
        tr("Are you sure you want to delete '%1'? It will be moved to Recently Deleted.").arg(title), tr("Delete"),
        [this] {
            // After the dialog has gone: the host may close the editor, the
            // dialog's parent, in onDelete.
            if (m_onDelete)
                QMetaObject::invokeMethod(this, m_onDelete, Qt::QueuedConnection);
        });
    box->setObjectName(QStringLiteral("delete-snippet-confirmation"));
}

// Only when the editor first appears: a window restored from the task bar
// shows it again, and its focus stays where the user left it.
void SnippetEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (std::exchange(m_shownOnce, true) || !m_binding->snippet().abbreviation.isEmpty())
        return;
    if (m_pressBeforeShown) {
        qApp->removeEventFilter(this);
        focusFieldAt(*m_pressBeforeShown);
        return;
    }
    m_focusDue = new QTimer(this);
    m_focusDue->setSingleShot(true);
    connect(m_focusDue, &QTimer::timeout, this, [this] {
        qApp->removeEventFilter(this);
        m_header->abbreviationField().setFocus(Qt::OtherFocusReason);
    });
    m_focusDue->start(m_focusDelay);
}

// A click made while this editor was on its way to the screen (right after
// Ctrl+N, on a busy machine) reached what was there before it; the user
// aimed at what is there now.
void SnippetEditor::focusFieldAt(const QPoint &globalPosition)
{
    for (QWidget *aimed = childAt(mapFromGlobal(globalPosition)); aimed && aimed != this;
         aimed = aimed->parentWidget()) {
        if (aimed->focusPolicy() & Qt::ClickFocus) {
            aimed->setFocus(Qt::MouseFocusReason);
            return;
        }
    }
}

// Installed while the abbreviation is empty and its focus not yet given: a
// click made meanwhile (on Label, say) puts the focus where the user wants
// to type.
bool SnippetEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (!m_shownOnce) {
            m_pressBeforeShown = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        } else if (m_focusDue && m_focusDue->isActive()) {
            m_focusDue->stop();
            qApp->removeEventFilter(this);
        }
    }
    return QWidget::eventFilter(watched, event);
}
