#pragma once

#include "transfer/ImportModel.h"

#include <QWidget>

class ImportPreviewModel;
class QLabel;
class QTreeView;

// The import's review step: "Ready to Import" with the counts and the
// warnings, over every section of what was read.
class ImportPreviewView final : public QWidget
{
    Q_OBJECT

public:
    explicit ImportPreviewView(QWidget *parent = nullptr);

    void showResult(const ImportResult &result);

    QTreeView *list() const { return m_list; }
    ImportPreviewModel *model() const { return m_model; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_counts;
    QWidget *m_warnings;
    QLabel *m_warningsText;
    QTreeView *m_list;
    ImportPreviewModel *m_model = nullptr;
};
