#pragma once

#include "storage/SnippetStore.h"

#include <QWidget>

class FeedbackBox;

// The result of the abbreviation conflict check: available, duplicate, or
// similar to another snippet's abbreviation.
class AbbreviationWarningView final : public QWidget
{
    Q_OBJECT

public:
    explicit AbbreviationWarningView(QWidget *parent = nullptr);

    void setWarning(const SnippetConflictCheckResult &warning);
    FeedbackBox &box() const { return *m_box; }

private:
    FeedbackBox *m_box;
};
