#pragma once

#include "transfer/SnippetImportSource.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class StepHeading;
class QPushButton;

// The import's second step for the chosen application: what to pick, the
// buttons that open the file dialog, and the formats its importer reads.
// Settings packages and collections are folders here, so TextExpander and
// Alfred also offer a folder.
class ImportFileStep final : public QWidget
{
    Q_OBJECT

public:
    explicit ImportFileStep(QWidget *parent = nullptr);

    void showSource(SnippetImportSource source);
    QPushButton *chooseFileButton() const { return m_chooseFile; }

    static bool readsFolders(SnippetImportSource source);

signals:
    void chooseFile();
    void chooseFolder();

private:
    StepHeading *m_heading;
    QPushButton *m_chooseFile;
    QPushButton *m_chooseFolder;
    QHBoxLayout *m_formats;
    std::optional<SnippetImportSource> m_shown;
};
