#pragma once

#include "transfer/SnippetImportSource.h"
#include "ui/transfer/SymbolCard.h"

// One application to import from on the import dialog's first step. It has
// no selected state: clicking it leaves the step at once.
class SnippetImportSourceCard final : public SymbolCard
{
    Q_OBJECT

public:
    explicit SnippetImportSourceCard(SnippetImportSource source, QWidget *parent = nullptr);

    SnippetImportSource source() const { return m_source; }

    // The symbol and the card's one-line description of each source.
    static QString symbolName(SnippetImportSource source);
    static QString description(SnippetImportSource source);
    // "espanso" for Espanso: the source's part of object names.
    static QString key(SnippetImportSource source);

protected:
    void paintBackground(QPainter &painter, const QRectF &card) const override;
    Colors colors() const override;

private:
    SnippetImportSource m_source;
};
