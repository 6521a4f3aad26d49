#pragma once

#include "transfer/SnippetImportSource.h"

#include <QWidget>

class QPushButton;
class SnippetImportSourceCard;

// The import's first step: the six applications as cards in two rows, and
// a button for our own JSON export under them.
class ImportSourceStep final : public QWidget
{
    Q_OBJECT

public:
    explicit ImportSourceStep(QWidget *parent = nullptr);

    SnippetImportSourceCard *firstCard() const { return m_firstCard; }

signals:
    void sourceChosen(SnippetImportSource source);

private:
    QPushButton *ownExportButton(QWidget *previous);

    SnippetImportSourceCard *m_firstCard = nullptr;
};
