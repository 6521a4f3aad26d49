#include "ui/transfer/ImportPreviewModel.h"

#include "base/BackgroundRelease.h"
#include "base/Graphemes.h"

namespace {

constexpr qsizetype previewLength = 50;

// Child indexes carry their section's position plus one; sections carry 0.
constexpr quintptr sectionMarker = 0;

} // namespace

ImportPreviewModel::ImportPreviewModel(Sections sections, QObject *parent)
    : QAbstractItemModel(parent)
    , m_sections(std::move(sections))
{ }

ImportPreviewModel::~ImportPreviewModel()
{
    releaseInBackground(std::exchange(m_sections, {}));
}

ImportPreviewModel::Sections ImportPreviewModel::sectionsFor(const ImportResult &result)
{
    const auto snippetSection
        = [](const QString &title, const QString &symbol, const QList<ImportedSnippet> &snippets) {
              Section section {title, symbol, RowKind::Snippet, {}, {}};
              section.snippets.reserve(snippets.size());
              for (const auto &snippet : snippets)
                  section.snippets.push_back(rowFor(snippet));
              return section;
          };
    Sections sections;
    sections.reserve(result.groups.size() + 3);
    for (const auto &group : result.groups)
        sections.push_back(snippetSection(group.name, QStringLiteral("folder"), group.snippets));
    if (!result.ungroupedSnippets.isEmpty())
        sections.push_back(
            snippetSection(QStringLiteral("Ungrouped"), QStringLiteral("tray"), result.ungroupedSnippets));
    if (!result.warnings.isEmpty()) {
        sections.push_back(Section {QStringLiteral("Warnings"), QStringLiteral("exclamationmark.triangle"),
            RowKind::Warning, {}, result.warnings});
    }
    if (!result.errors.isEmpty()) {
        sections.push_back(
            Section {QStringLiteral("Errors"), QStringLiteral("xmark.circle"), RowKind::Error, {}, result.errors});
    }
    return sections;
}

bool ImportPreviewModel::containsMacros(const QString &content)
{
    return content.contains(u'%') || content.contains(u'{');
}

ImportPreviewModel::SnippetRow ImportPreviewModel::rowFor(const ImportedSnippet &snippet)
{
    SnippetRow row;
    row.abbreviation = snippet.abbreviation;
    row.label = snippet.label.value_or(QString());
    row.hasMacros = containsMacros(snippet.content);
    row.isEnabled = snippet.isEnabled;
    const qsizetype end = Graphemes::indexOfOffset(snippet.content, previewLength);
    const QString head = snippet.content.left(end);
    row.contentPreview = end < snippet.content.size() ? head + QStringLiteral("...") : head;
    row.accessibleText = row.abbreviation;
    if (!row.label.isEmpty())
        row.accessibleText += QStringLiteral(", ") + row.label;
    if (row.hasMacros)
        row.accessibleText += QStringLiteral(", contains macros");
    row.accessibleText += QStringLiteral(", ") + head;
    return row;
}

QModelIndex ImportPreviewModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(m_sections.size()) ? createIndex(row, 0, sectionMarker) : QModelIndex();
    if (parent.internalId() != sectionMarker || row >= m_sections[parent.row()].size())
        return {};
    return createIndex(row, 0, quintptr(parent.row()) + 1);
}

QModelIndex ImportPreviewModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == sectionMarker)
        return {};
    return createIndex(int(child.internalId() - 1), 0, sectionMarker);
}

int ImportPreviewModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_sections.size());
    return parent.internalId() == sectionMarker ? m_sections[parent.row()].size() : 0;
}

int ImportPreviewModel::columnCount(const QModelIndex &) const
{
    return 1;
}

Qt::ItemFlags ImportPreviewModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return index.internalId() == sectionMarker ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant ImportPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.internalId() == sectionMarker)
        return sectionData(m_sections[index.row()], role);
    return childData(m_sections[index.internalId() - 1], index.row(), role);
}

QVariant ImportPreviewModel::sectionData(const Section &section, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return section.title;
    case RowKindRole:
        return QVariant::fromValue(RowKind::Section);
    case SymbolRole:
        return section.symbol;
    default:
        return {};
    }
}

QVariant ImportPreviewModel::childData(const Section &section, int row, int role) const
{
    if (section.childKind != RowKind::Snippet) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return section.messages[row];
        case RowKindRole:
            return QVariant::fromValue(section.childKind);
        case SymbolRole:
            return section.symbol;
        default:
            return {};
        }
    }
    const SnippetRow &snippet = section.snippets[size_t(row)];
    switch (role) {
    case Qt::DisplayRole:
        return snippet.abbreviation;
    case Qt::AccessibleTextRole:
        return snippet.accessibleText;
    case RowKindRole:
        return QVariant::fromValue(RowKind::Snippet);
    case LabelRole:
        return snippet.label;
    case ContentPreviewRole:
        return snippet.contentPreview;
    case HasMacrosRole:
        return snippet.hasMacros;
    case IsEnabledRole:
        return snippet.isEnabled;
    default:
        return {};
    }
}
