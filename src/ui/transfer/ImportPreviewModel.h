#pragma once

#include "transfer/ImportModel.h"

#include <QAbstractItemModel>

#include <vector>

// What an import read, as sections for the preview: one per group, then
// "Ungrouped", "Warnings" and "Errors" when they have entries. Each
// snippet's shown texts are worked out once, when the model is made.
class ImportPreviewModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum class RowKind { Section, Snippet, Warning, Error };
    Q_ENUM(RowKind)
    enum Role {
        RowKindRole = Qt::UserRole + 1,
        SymbolRole, // sections and messages: the symbol's name
        LabelRole,
        ContentPreviewRole,
        HasMacrosRole,
        IsEnabledRole,
    };

    // The preview of one imported snippet.
    struct SnippetRow
    {
        QString abbreviation;
        QString label; // empty: none
        QString contentPreview; // the first 50 characters, "..." after more
        bool hasMacros = false;
        bool isEnabled = true;
        QString accessibleText;
    };

    explicit ImportPreviewModel(const ImportResult &result, QObject *parent = nullptr);

    static SnippetRow rowFor(const ImportedSnippet &snippet);
    // Content with "%" or "{" will have its macros converted.
    static bool containsMacros(const QString &content);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Section
    {
        QString title;
        QString symbol;
        RowKind childKind;
        std::vector<SnippetRow> snippets;
        QStringList messages;
        int size() const { return childKind == RowKind::Snippet ? int(snippets.size()) : int(messages.size()); }
    };

    QVariant sectionData(const Section &section, int role) const;
    QVariant childData(const Section &section, int row, int role) const;

    std::vector<Section> m_sections;
};
