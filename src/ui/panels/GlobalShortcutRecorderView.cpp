#include "ui/panels/GlobalShortcutRecorderView.h"

#include "ui/library/ShortcutRecording.h"
#include "ui/library/Theme.h"
#include "ui/panels/PreferenceControls.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GlobalShortcutRecorderView::GlobalShortcutRecorderView(
    Collaborators collaborators, std::unique_ptr<ShortcutRecording> recording, QWidget *parent)
    : QWidget(parent)
    , m_recording(std::move(recording))
{
    setObjectName(QStringLiteral("global-search-shortcut"));
    m_model = std::make_unique<GlobalShortcutRecorderModel>(
        GlobalShortcutRecorderModel::Collaborators {collaborators.settings, collaborators.snippets, *m_recording,
            collaborators.characterForKeyCode, collaborators.grab});

    m_recorder = new ValueButton(QStringLiteral("global-search-shortcut-recorder"));
    m_recorder->setAccessibleName(tr("Global Search Shortcut"));
    m_recorder->setMinimumWidth(110);
    m_reset = new QPushButton(tr("Reset"));
    m_reset->setObjectName(QStringLiteral("global-search-shortcut-reset"));

    m_warning = new QWidget;
    m_warning->setObjectName(QStringLiteral("global-search-shortcut-warning"));
    auto *warningIcon = new QLabel;
    warningIcon->setPixmap(Theme::symbol(QStringLiteral("dialog-warning"), QStyle::SP_MessageBoxWarning).pixmap(12));
    m_warningText = new QLabel;
    m_warningText->setObjectName(QStringLiteral("global-search-shortcut-warning-text"));
    m_warningText->setWordWrap(true);
    m_warningText->setFont(Theme::Font::appCaption());
    Theme::useTextColor(m_warningText, QPalette::WindowText, Theme::Color::appWarning());
    auto *warningRow = new QHBoxLayout(m_warning);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->addWidget(warningIcon, 0, Qt::AlignTop);
    warningRow->addWidget(m_warningText, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(m_recorder);
    buttons->addWidget(m_reset);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(buttons);
    column->addWidget(m_warning);

    connect(m_recorder, &QPushButton::clicked, this, [this] { m_model->toggleRecording(window()); });
    connect(m_reset, &QPushButton::clicked, this, [this] { m_model->resetToDefault(); });
    connect(m_model.get(), &GlobalShortcutRecorderModel::changed, this, &GlobalShortcutRecorderView::refresh);
    refresh();
}

GlobalShortcutRecorderView::~GlobalShortcutRecorderView()
{
    // The model ends the recording, which still needs the session.
    m_model.reset();
}

void GlobalShortcutRecorderView::hideEvent(QHideEvent *event)
{
    m_model->stopRecording();
    QWidget::hideEvent(event);
}

void GlobalShortcutRecorderView::refresh()
{
    const bool recording = m_model->isRecording();
    m_recorder->setText(m_model->buttonText());
    QFont font = Theme::Font::appBody();
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setWeight(recording ? QFont::Normal : QFont::Medium);
    m_recorder->setFont(font);
    QPalette palette = m_recorder->palette();
    palette.setColor(QPalette::ButtonText,
        recording ? palette.color(QPalette::PlaceholderText) : QApplication::palette().color(QPalette::ButtonText));
    palette.setColor(QPalette::Button,
        recording ? Theme::Color::appAccentTint().current() : QApplication::palette().color(QPalette::Button));
    m_recorder->setPalette(palette);
    m_recorder->setToolTip(m_model->toolTip());
    m_recorder->setAccessibleDescription(m_model->accessibleHint());
    m_recorder->setAccessibleValue(m_model->accessibleValue());
    m_reset->setVisible(m_model->isResetShown());
    m_reset->setToolTip(m_model->resetToolTip());
    const std::optional<QString> warning = m_model->warning();
    m_warning->setVisible(warning.has_value());
    m_warningText->setText(warning.value_or(QString()));
}
