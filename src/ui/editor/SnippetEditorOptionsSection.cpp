#include "ui/editor/SnippetEditorOptionsSection.h"

#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"
#include "ui/editor/HotkeyRecorderView.h"
#include "ui/editor/LabeledField.h"
#include "ui/editor/SnippetEditorAppFilterSection.h"
#include "ui/editor/model/SnippetEditorBinding.h"
#include "ui/editor/model/SnippetEditorState.h"
#include "ui/library/DialogParts.h"
#include "ui/library/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr std::array caseSensitivities {
    CaseSensitivity::Auto, CaseSensitivity::Sensitive, CaseSensitivity::Insensitive};
constexpr std::array triggerModes {TriggerMode::Delimiter, TriggerMode::Immediate, TriggerMode::Manual};

template <typename Value, size_t count> int indexOf(const std::array<Value, count> &values, Value value)
{
    return int(std::find(values.begin(), values.end(), value) - values.begin());
}

QComboBox *picker(const QString &objectName, const QString &accessibleName, const QStringList &entries)
{
    auto *box = new QComboBox;
    box->setObjectName(objectName);
    box->setAccessibleName(accessibleName);
    box->addItems(entries);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

} // namespace

SnippetEditorOptionsSection::SnippetEditorOptionsSection(
    SnippetEditorBinding &binding, Collaborators collaborators, QWidget *parent)
    : QWidget(parent)
    , m_binding(binding)
    , m_collaborators(collaborators)
    , m_disclosure(new QToolButton(this))
    , m_content(new QWidget(this))
    , m_caseSensitivity(picker(QStringLiteral("snippet-case-sensitivity-picker"), tr("Case sensitivity"),
          {tr("Auto"), tr("Sensitive"), tr("Insensitive")}))
    , m_triggerMode(picker(QStringLiteral("snippet-trigger-mode-picker"), tr("Trigger mode"),
          {tr("After Delimiter"), tr("Immediate"), tr("Manual Only")}))
    , m_recorder(new HotkeyRecorderView({binding.store(), collaborators.makeRecording}, binding.id()))
    , m_shortcutCaption(new QLabel(tr("Press the shortcut anywhere to instantly expand this snippet")))
    , m_appFilter(new SnippetEditorAppFilterSection(binding, collaborators.workspace))
    , m_enabled(new QCheckBox(tr("Enabled — snippet is active and will expand when triggered")))
{
    setObjectName(QStringLiteral("snippet-options-section"));
    m_disclosure->setObjectName(QStringLiteral("snippet-options-disclosure"));
    m_disclosure->setText(tr("Options"));
    m_disclosure->setCheckable(true);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setFont(Theme::Font::appHeadline());
    connect(m_disclosure, &QToolButton::toggled, this, &SnippetEditorOptionsSection::setExpanded);

    m_shortcutCaption->setObjectName(QStringLiteral("snippet-shortcut-caption"));
    m_shortcutCaption->setFont(Theme::Font::appCaption());
    m_shortcutCaption->setForegroundRole(QPalette::PlaceholderText);
    m_shortcutCaption->setAccessibleName(QString());
    m_enabled->setObjectName(QStringLiteral("snippet-enabled-toggle"));

    auto *pickers = new QHBoxLayout;
    pickers->setSpacing(24);
    pickers->addWidget(new LabeledField(tr("Case Sensitivity"), m_caseSensitivity));
    pickers->addWidget(new LabeledField(tr("Trigger"), m_triggerMode));
    pickers->addStretch();
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(12);
    column->addLayout(pickers);
    column->addWidget(new LabeledField(tr("Keyboard Shortcut"), m_recorder));
    column->addWidget(m_shortcutCaption);
    column->addWidget(DialogParts::divider());
    column->addWidget(m_appFilter);
    column->addWidget(DialogParts::divider());
    column->addWidget(m_enabled);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_disclosure, 0, Qt::AlignLeft);
    layout->addWidget(m_content);

    // The pickers show the inherited value, so they write on every choice,
    // also of the entry already shown: that makes it the snippet's own.
    connect(m_caseSensitivity, &QComboBox::activated, this, [this](int index) {
        Snippet snippet = m_binding.snippet();
        snippet.caseSensitivity = caseSensitivities[size_t(index)];
        m_binding.write(snippet);
    });
    connect(m_triggerMode, &QComboBox::activated, this, [this](int index) {
        Snippet snippet = m_binding.snippet();
        snippet.triggerMode = triggerModes[size_t(index)];
        m_binding.write(snippet);
    });
    connect(m_recorder, &HotkeyRecorderView::hotkeyEdited, this, [this](const std::optional<SnippetHotkey> &hotkey) {
        Snippet snippet = m_binding.snippet();
        snippet.hotkey = hotkey;
        m_binding.write(snippet);
    });
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool enabled) {
        Snippet snippet = m_binding.snippet();
        snippet.isEnabled = enabled;
        m_binding.write(snippet);
    });
    connect(&m_binding, &SnippetEditorBinding::changed, this, &SnippetEditorOptionsSection::refresh);
    connect(&m_binding.store(), &SnippetStore::groupsChanged, this, &SnippetEditorOptionsSection::refresh);
    connect(&m_collaborators.settings, &SettingsStore::settingsChanged, this, &SnippetEditorOptionsSection::refresh);
    setExpanded(false);
    refresh();
}

bool SnippetEditorOptionsSection::isExpanded() const
{
    return m_disclosure->isChecked();
}

void SnippetEditorOptionsSection::setExpanded(bool expanded)
{
    const QSignalBlocker blocker(m_disclosure);
    m_disclosure->setChecked(expanded);
    m_disclosure->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_content->setVisible(expanded);
}

void SnippetEditorOptionsSection::refresh()
{
    const Snippet snippet = m_binding.snippet();
    const EffectiveTriggerSettings effective
        = SnippetEditorState::effectiveTriggerSettings(snippet, m_binding.store(), m_collaborators.settings);
    {
        const QSignalBlocker caseBlocker(m_caseSensitivity);
        const QSignalBlocker triggerBlocker(m_triggerMode);
        const QSignalBlocker enabledBlocker(m_enabled);
        m_caseSensitivity->setCurrentIndex(indexOf(caseSensitivities, effective.caseSensitivity));
        m_triggerMode->setCurrentIndex(indexOf(triggerModes, effective.triggerMode));
        m_enabled->setChecked(snippet.isEnabled);
    }
    m_enabled->setAccessibleName(snippet.isEnabled ? tr("Snippet enabled") : tr("Snippet disabled"));
    m_recorder->setHotkey(snippet.hotkey);
    m_shortcutCaption->setVisible(snippet.hotkey.has_value());
}
