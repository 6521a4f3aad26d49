#include "ui/editor/SnippetEditorAppFilterSection.h"

#include "ui/editor/AppPickerSheet.h"
#include "ui/editor/AsyncDataImage.h"
#include "ui/editor/LabeledField.h"
#include "ui/editor/model/SnippetEditorBinding.h"
#include "ui/editor/model/SnippetEditorState.h"
#include "ui/library/DialogParts.h"
#include "ui/library/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr std::array modes {AppFilterMode::All, AppFilterMode::Whitelist, AppFilterMode::Blacklist};

QWidget *applicationRow(const AppIdentifier &application, std::function<void()> remove)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("app-filter-row"));
    auto *icon = new AsyncDataImage(AsyncDataImage::Fixed {16, 16}, QStringLiteral("application-x-executable"), row);
    icon->setData(application.iconData);
    auto *name = new QLabel(application.name, row);
    name->setFont(Theme::Font::appSubheadlineMedium());
    auto *removeButton = new QToolButton(row);
    removeButton->setObjectName(QStringLiteral("app-filter-remove-button"));
    removeButton->setAutoRaise(true);
    removeButton->setIcon(Theme::symbol(QStringLiteral("edit-clear"), QStyle::SP_LineEditClearButton));
    removeButton->setAccessibleName(QObject::tr("Remove %1").arg(application.name));
    removeButton->setToolTip(removeButton->accessibleName());
    QObject::connect(removeButton, &QToolButton::clicked, row, std::move(remove));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    layout->addWidget(icon);
    layout->addWidget(name);
    layout->addStretch();
    layout->addWidget(removeButton);
    return row;
}

} // namespace

SnippetEditorAppFilterSection::SnippetEditorAppFilterSection(
    SnippetEditorBinding &binding, Workspace &workspace, QWidget *parent)
    : QWidget(parent)
    , m_binding(binding)
    , m_workspace(workspace)
    , m_mode(new QComboBox)
    , m_box(new QWidget(this))
    , m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("snippet-app-filter-section"));
    m_mode->setObjectName(QStringLiteral("snippet-app-filter-picker"));
    m_mode->setAccessibleName(tr("App filter"));
    m_mode->addItems({tr("All Apps"), tr("Only These Apps"), tr("Except These Apps")});
    m_mode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        Snippet snippet = m_binding.snippet();
        snippet.appFilterMode = modes[size_t(index)];
        m_binding.write(snippet);
    });

    m_box->setObjectName(QStringLiteral("snippet-app-filter-list"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    QColor tint = palette().color(QPalette::PlaceholderText);
    m_box->setStyleSheet(QStringLiteral("#snippet-app-filter-list { background-color: rgba(%1, %2, %3, 0.05); "
                                        "border-radius: 6px; }")
                             .arg(tint.red())
                             .arg(tint.green())
                             .arg(tint.blue()));
    auto *add = new QPushButton(
        Theme::symbol(QStringLiteral("list-add"), QStyle::SP_FileDialogNewFolder), tr("Add Application..."), m_box);
    add->setObjectName(QStringLiteral("app-filter-add-button"));
    add->setFlat(true);
    connect(add, &QPushButton::clicked, this, &SnippetEditorAppFilterSection::showAppPicker);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    auto *box = new QVBoxLayout(m_box);
    box->setContentsMargins(8, 8, 8, 8);
    box->setSpacing(8);
    box->addLayout(m_rows);
    box->addWidget(add, 0, Qt::AlignLeft);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new LabeledField(tr("Active In"), m_mode, this));
    layout->addWidget(m_box);

    connect(&m_binding, &SnippetEditorBinding::changed, this, &SnippetEditorAppFilterSection::refresh);
    refresh();
}

void SnippetEditorAppFilterSection::showAppPicker()
{
    if (m_picker) {
        m_picker->raise();
        return;
    }
    m_picker = new AppPickerSheet(m_binding.snippet().filteredApps, {m_workspace}, this);
    connect(m_picker, &AppPickerSheet::selectedAppsEdited, this, [this](const QList<AppIdentifier> &selected) {
        Snippet snippet = m_binding.snippet();
        snippet.filteredApps = selected;
        m_binding.write(snippet);
    });
    DialogParts::openWindowModal(m_picker);
}

AppPickerSheet *SnippetEditorAppFilterSection::appPicker() const
{
    return m_picker;
}

void SnippetEditorAppFilterSection::refresh()
{
    const Snippet snippet = m_binding.snippet();
    {
        const QSignalBlocker blocker(m_mode);
        m_mode->setCurrentIndex(int(std::find(modes.begin(), modes.end(), snippet.appFilterMode) - modes.begin()));
    }
    m_box->setVisible(snippet.appFilterMode != AppFilterMode::All);
    if (m_picker)
        m_picker->setSelectedApps(snippet.filteredApps);
    if (snippet.filteredApps != m_shownApps)
        rebuildRows();
}

void SnippetEditorAppFilterSection::rebuildRows()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        item->widget()->deleteLater();
        delete item;
    }
    m_shownApps = m_binding.snippet().filteredApps;
    for (const AppIdentifier &application : *m_shownApps) {
        const QString bundleId = application.bundleId;
        m_rows->addWidget(applicationRow(application, [this, bundleId] {
            m_binding.write(SnippetEditorState::removingFilteredApp(bundleId, m_binding.snippet()));
        }));
    }
}
