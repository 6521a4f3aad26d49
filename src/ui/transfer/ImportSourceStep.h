#pragma once

#include "transfer/SnippetImportSource.h"

#include <QWidget>

class SnippetImportSourceCard;

// The import's first step: the six applications as cards in two rows.
class ImportSourceStep final : public QWidget
{
    Q_OBJECT

public:
    explicit ImportSourceStep(QWidget *parent = nullptr);

    SnippetImportSourceCard *firstCard() const { return m_firstCard; }

signals:
    void sourceChosen(SnippetImportSource source);

private:
    SnippetImportSourceCard *m_firstCard = nullptr;
};
