#pragma once

#include "transfer/ImportModel.h"

#include <QAbstractItemModel>

#include <vector>

// What an import read, as sections for the preview: one per group, then
// "Ungrouped", "Warnings" and "Errors" when they have entries. Each
// snippet's shown texts are worked out once, before the model is made, on
// any thread: for hundreds of thousands of snippets that takes well over a
// turn of the event loop.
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

    struct Section
    {
        QString title;
        QString symbol;
        RowKind childKind;
        std::vector<SnippetRow> snippets;
        QStringList messages;
        int size() const { return childKind == RowKind::Snippet ? int(snippets.size()) : int(messages.size()); }
    };
    using Sections = std::vector<Section>;

    // The sections of a result; safe to call off the main thread.
    static Sections sectionsFor(const ImportResult &result);

    explicit ImportPreviewModel(Sections sections, QObject *parent = nullptr);
    // Frees the rows elsewhere, for the same reason they are built elsewhere.
    ~ImportPreviewModel() override;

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
    QVariant sectionData(const Section &section, int role) const;
    QVariant childData(const Section &section, int row, int role) const;

    Sections m_sections;
};
