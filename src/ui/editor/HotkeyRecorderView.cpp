#include "ui/editor/HotkeyRecorderView.h"

#include "storage/SnippetStore.h"
#include "ui/editor/HotkeyRecorderField.h"
#include "ui/editor/WarningLabel.h"
#include "ui/editor/model/HotkeyRecorderKeys.h"
#include "ui/library/Theme.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

HotkeyRecorderView::HotkeyRecorderView(
    Collaborators collaborators, std::optional<QUuid> editingSnippetId, QWidget *parent)
    : QWidget(parent)
    , m_collaborators(std::move(collaborators))
    , m_editingSnippetId(editingSnippetId)
    , m_recording(m_collaborators.makeRecording())
    , m_field(new HotkeyRecorderField(this))
    , m_recordButton(new QToolButton(this))
    , m_clearButton(new QToolButton(this))
    , m_warning(new WarningLabel(this))
{
    setObjectName(QStringLiteral("hotkey-recorder"));
    m_recordButton->setObjectName(QStringLiteral("hotkey-recorder-record-button"));
    m_recordButton->setAutoRaise(true);
    m_clearButton->setObjectName(QStringLiteral("hotkey-recorder-clear-button"));
    m_clearButton->setAutoRaise(true);
    m_clearButton->setIcon(Theme::symbol(QStringLiteral("edit-clear"), QStyle::SP_LineEditClearButton));
    m_clearButton->setToolTip(tr("Clear shortcut"));
    m_clearButton->setAccessibleName(tr("Clear shortcut"));
    m_warning->setObjectName(QStringLiteral("hotkey-recorder-clash-warning"));

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_field);
    row->addWidget(m_recordButton);
    row->addWidget(m_clearButton);
    row->addStretch();
    auto *column = new QVBoxLayout(this);
    column->setSpacing(4);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    column->addWidget(m_warning);

    connect(m_field, &QAbstractButton::clicked, this, &HotkeyRecorderView::startRecording);
    connect(m_recordButton, &QToolButton::clicked, this, &HotkeyRecorderView::toggleRecording);
    connect(m_clearButton, &QToolButton::clicked, this, [this] { edit(std::nullopt); });
    m_recording->setOnEnd([this] {
        refresh();
        emit recordingChanged(false);
    });
    refresh();
}

HotkeyRecorderView::~HotkeyRecorderView()
{
    // Ends a recording without calling back into a half-destroyed view.
    m_recording->setOnEnd({});
    m_recording->end();
}

void HotkeyRecorderView::setHotkey(const std::optional<SnippetHotkey> &hotkey)
{
    m_hotkey = hotkey;
    refresh();
}

bool HotkeyRecorderView::isRecording() const
{
    return m_recording->isActive();
}

void HotkeyRecorderView::startRecording()
{
    if (isRecording())
        return;
    m_recording->start(window(), [this](const KeyEvent &event) -> std::optional<KeyEvent> {
        const HotkeyRecorderKeys::Decision decision = HotkeyRecorderKeys::decide(event);
        if (decision.recorded)
            edit(decision.recorded);
        if (decision.endsRecording)
            endRecording();
        return decision.passOn;
    });
    refresh();
    emit recordingChanged(true);
}

void HotkeyRecorderView::toggleRecording()
{
    if (isRecording())
        endRecording();
    else
        startRecording();
}

void HotkeyRecorderView::hideEvent(QHideEvent *event)
{
    endRecording();
    QWidget::hideEvent(event);
}

void HotkeyRecorderView::edit(const std::optional<SnippetHotkey> &hotkey)
{
    m_hotkey = hotkey;
    refresh();
    emit hotkeyEdited(hotkey);
}

void HotkeyRecorderView::endRecording()
{
    m_recording->end();
}

void HotkeyRecorderView::refresh()
{
    const bool recording = isRecording();
    m_field->display(m_hotkey ? m_hotkey->displayString() : QString(), recording);
    m_recordButton->setIcon(recording ? Theme::symbol(QStringLiteral("media-playback-stop"), QStyle::SP_MediaStop)
                                      : Theme::symbol(QStringLiteral("media-record"), QStyle::SP_DialogYesButton));
    const QString recordText = recording ? tr("Stop recording") : tr("Record shortcut");
    m_recordButton->setToolTip(recordText);
    m_recordButton->setAccessibleName(recordText);
    m_clearButton->setVisible(m_hotkey.has_value());

    std::optional<Snippet> holder;
    if (m_hotkey)
        holder = m_collaborators.store.snippet(*m_hotkey, m_editingSnippetId);
    m_warning->setVisible(holder.has_value());
    if (holder) {
        m_warning->setText(
            tr("Already bound to '%1' — firing snippet is arbitrary if both are active.").arg(holder->label));
    }
}
