#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The step shown while an import is prepared and committed: how many
// snippets, and how far it has come. The footer's Cancel stops the
// preparation; once the snippets go into the library the step says that
// this can no longer be cancelled.
class ImportProgressStep final : public QWidget
{
    Q_OBJECT

public:
    explicit ImportProgressStep(QWidget *parent = nullptr);

    // `progress` from 0 to 1; while committing the bar only shows that the
    // work goes on.
    void showProgress(qsizetype snippetCount, double progress, bool committing);
    QProgressBar *progressBar() const { return m_bar; }

private:
    QLabel *m_title;
    QProgressBar *m_bar;
    QLabel *m_note;
};
