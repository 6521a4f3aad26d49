#pragma once

#include "transfer/ImportModel.h"
#include "ui/transfer/ImportPreviewModel.h"

#include <QFutureWatcher>
#include <QWidget>

class QLabel;
class QTreeView;

// The import's review step: "Ready to Import" with the counts and the
// warnings, over every section of what was read. The list's rows are
// worked out off the main thread and shown when they are ready.
class ImportPreviewView final : public QWidget
{
    Q_OBJECT

public:
    explicit ImportPreviewView(QWidget *parent = nullptr);

    void showResult(const ImportResult &result);

    QTreeView *list() const { return m_list; }
    // The list's model once the rows of the shown result are ready.
    ImportPreviewModel *model() const { return m_model; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showSections();

    QLabel *m_counts;
    QWidget *m_warnings;
    QLabel *m_warningsText;
    QTreeView *m_list;
    ImportPreviewModel *m_model = nullptr;
    // Only the newest result's rows: setting another future drops the last.
    QFutureWatcher<ImportPreviewModel::Sections> m_building;
};
