#pragma once

#include "ui/editor/model/PatternValidation.h"

#include <QWidget>

class FeedbackBox;

// Whether the pattern of a regular-expression snippet compiles, how many
// capture groups it has, or why it does not compile. Validated synchronously
// on each change, so the box never flashes a stale state.
class RegexValidationView final : public QWidget
{
    Q_OBJECT

public:
    explicit RegexValidationView(QWidget *parent = nullptr);

    void setPattern(const QString &pattern);
    const PatternValidation &validation() const { return m_validation; }
    FeedbackBox &box() const { return *m_box; }

private:
    void present();

    FeedbackBox *m_box;
    std::optional<QString> m_pattern;
    PatternValidation m_validation;
};
