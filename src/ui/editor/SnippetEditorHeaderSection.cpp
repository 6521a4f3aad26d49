#include "ui/editor/SnippetEditorHeaderSection.h"

#include "base/UnicodeText.h"
#include "storage/SnippetStore.h"
#include "ui/editor/AbbreviationWarningView.h"
#include "ui/editor/LabeledField.h"
#include "ui/editor/RegexValidationView.h"
#include "ui/editor/WarningLabel.h"
#include "ui/editor/model/SnippetEditorBinding.h"
#include "ui/editor/model/SnippetEditorDerivedState.h"
#include "ui/library/UnsavedSnippets.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *segment(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setCheckable(true);
    button->setAutoRaise(false);
    return button;
}

// An abbreviation is stored without the white space typed around it: with
// a delimiter after it, one that ends in a space could never be typed as
// it is. A pattern is the user's own; its spaces may mean something.
QString storedAbbreviation(const QString &typed, AbbreviationMatchType matchType)
{
    return matchType == AbbreviationMatchType::Regex ? typed : UnicodeText::trimmedWhitespace(typed);
}

// Two fields side by side, 12 points apart.
QHBoxLayout *row(QWidget *first, QWidget *second)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(12);
    layout->addWidget(first, 1, Qt::AlignVCenter);
    layout->addWidget(second, 0, Qt::AlignVCenter);
    return layout;
}

} // namespace

SnippetEditorHeaderSection::SnippetEditorHeaderSection(
    SnippetEditorBinding &binding, SnippetEditorDerivedState &derived, QWidget *parent)
    : QWidget(parent)
    , m_binding(binding)
    , m_derived(derived)
    , m_label(new QLineEdit(this))
    , m_group(new QComboBox(this))
    , m_abbreviation(new QLineEdit(this))
    , m_abbreviationField(new LabeledField(tr("Abbreviation"), m_abbreviation, this))
    , m_matchType(new QButtonGroup(this))
    , m_validation(new RegexValidationView(this))
    , m_warning(new AbbreviationWarningView(this))
    , m_unsaved(new WarningLabel(this))
    , m_prefix(new WarningLabel(this))
    , m_trimmed(new WarningLabel(this))
{
    setObjectName(QStringLiteral("snippet-editor-header"));
    m_label->setObjectName(QStringLiteral("snippet-title-field"));
    m_label->setPlaceholderText(tr("Snippet name"));
    m_label->setAccessibleName(tr("Label"));
    m_group->setObjectName(QStringLiteral("snippet-group-picker"));
    m_group->setAccessibleName(tr("Snippet group"));
    m_group->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_abbreviation->setObjectName(QStringLiteral("snippet-abbreviation-field"));
    m_abbreviation->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_unsaved->setObjectName(QStringLiteral("snippet-unsaved-warning"));
    m_unsaved->setText(UnsavedSnippets::notice());
    m_prefix->setObjectName(QStringLiteral("snippet-prefix-warning"));
    m_trimmed->setObjectName(QStringLiteral("snippet-abbreviation-trimmed-note"));
    m_trimmed->hide();

    auto *matchType = new QWidget(this);
    matchType->setObjectName(QStringLiteral("snippet-match-type"));
    matchType->setAccessibleName(tr("Match type"));
    auto *segments = new QHBoxLayout(matchType);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    for (const auto &[type, text] : {std::pair {AbbreviationMatchType::Exact, tr("Exact")},
             std::pair {AbbreviationMatchType::Regex, tr("Regex")}}) {
        QToolButton *button = segment(text, matchType);
        m_matchType->addButton(button, int(type));
        segments->addWidget(button);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addLayout(row(new LabeledField(tr("Label"), m_label, this), new LabeledField(tr("Group"), m_group, this)));
    layout->addLayout(row(m_abbreviationField, new LabeledField(tr("Match Type"), matchType, this)));
    layout->addWidget(m_trimmed);
    layout->addWidget(m_unsaved);
    layout->addWidget(m_validation);
    layout->addWidget(m_warning);
    layout->addWidget(m_prefix);

    connect(m_label, &QLineEdit::textEdited, this, [this](const QString &text) {
        Snippet snippet = m_binding.snippet();
        snippet.label = text;
        m_binding.write(snippet);
    });
    connect(m_group, &QComboBox::activated, this, [this](int index) {
        Snippet snippet = m_binding.snippet();
        const QVariant id = m_group->itemData(index);
        snippet.groupId = id.isNull() ? std::nullopt : std::optional(id.toUuid());
        m_binding.write(snippet);
    });
    connect(m_abbreviation, &QLineEdit::textEdited, this, [this](const QString &text) {
        Snippet snippet = m_binding.snippet();
        snippet.abbreviation = storedAbbreviation(text, snippet.matchType);
        m_binding.write(snippet);
        showTrimmedNote();
    });
    // Once the user leaves the field, it shows what is stored.
    connect(m_abbreviation, &QLineEdit::editingFinished, this, [this] {
        m_abbreviation->setText(m_binding.snippet().abbreviation);
        showTrimmedNote();
    });
    connect(m_matchType, &QButtonGroup::idClicked, this, [this](int id) {
        Snippet snippet = m_binding.snippet();
        if (snippet.matchType == AbbreviationMatchType(id))
            return;
        snippet.matchType = AbbreviationMatchType(id);
        m_binding.write(snippet);
    });
    connect(&m_binding, &SnippetEditorBinding::changed, this, &SnippetEditorHeaderSection::refresh);
    connect(&m_binding.store(), &SnippetStore::groupsChanged, this, &SnippetEditorHeaderSection::fillGroups);
    connect(&m_derived, &SnippetEditorDerivedState::conflictWarningChanged, this,
        &SnippetEditorHeaderSection::showFeedback);
    connect(
        &m_derived, &SnippetEditorDerivedState::prefixWarningChanged, this, &SnippetEditorHeaderSection::showFeedback);
    fillGroups();
    refresh();
}

void SnippetEditorHeaderSection::fillGroups()
{
    m_group->clear();
    m_group->addItem(tr("None"));
    for (const SnippetGroup &group : m_binding.store().groups())
        m_group->addItem(group.name, group.id);
    refresh();
}

void SnippetEditorHeaderSection::refresh()
{
    const Snippet snippet = m_binding.snippet();
    if (m_label->text() != snippet.label)
        m_label->setText(snippet.label);
    if (storedAbbreviation(m_abbreviation->text(), snippet.matchType) != snippet.abbreviation)
        m_abbreviation->setText(snippet.abbreviation);
    // A group the list does not hold selects no row.
    m_group->setCurrentIndex(snippet.groupId ? m_group->findData(*snippet.groupId) : 0);
    const bool isRegex = snippet.matchType == AbbreviationMatchType::Regex;
    m_matchType->button(int(snippet.matchType))->setChecked(true);
    m_abbreviationField->setLabel(isRegex ? tr("Pattern") : tr("Abbreviation"));
    m_abbreviation->setPlaceholderText(isRegex ? QStringLiteral("e.g. tel:(\\d{3})-(\\d{4})") : tr("e.g. ;sig"));
    m_abbreviation->setAccessibleName(m_abbreviationField->label());
    const bool unsaved = UnsavedSnippets::isUnsaved(snippet);
    m_unsaved->setVisible(unsaved);
    m_abbreviation->setAccessibleDescription(unsaved ? UnsavedSnippets::notice() : QString());
    showTrimmedNote();
    showFeedback();
}

void SnippetEditorHeaderSection::showTrimmedNote()
{
    const QString stored = m_binding.snippet().abbreviation;
    const bool trimmed = m_abbreviation->text() != stored;
    if (trimmed)
        m_trimmed->setText(stored.isEmpty()
                ? tr("An abbreviation cannot be only spaces.")
                : tr("Spaces at the start or end are not part of an abbreviation: it is saved as “%1”.").arg(stored));
    m_trimmed->setVisible(trimmed);
}

void SnippetEditorHeaderSection::showFeedback()
{
    const Snippet snippet = m_binding.snippet();
    const bool isRegex = snippet.matchType == AbbreviationMatchType::Regex;
    if (isRegex)
        m_validation->setPattern(snippet.abbreviation);
    m_validation->setVisible(isRegex);
    const std::optional<SnippetConflictCheckResult> &warning = m_derived.conflictWarning();
    if (!isRegex && warning)
        m_warning->setWarning(*warning);
    m_warning->setVisible(!isRegex && warning);
    const QStringList prefixWarnings = m_derived.prefixWarning().messages();
    m_prefix->setText(prefixWarnings.join(u'\n'));
    m_prefix->setVisible(!prefixWarnings.isEmpty());
}
