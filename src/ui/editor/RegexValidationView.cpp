#include "ui/editor/RegexValidationView.h"

#include "ui/editor/FeedbackBox.h"
#include "ui/library/Theme.h"

#include <QVBoxLayout>

RegexValidationView::RegexValidationView(QWidget *parent)
    : QWidget(parent)
    , m_box(new FeedbackBox(this))
{
    setObjectName(QStringLiteral("regex-validation"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_box);
    present();
}

void RegexValidationView::setPattern(const QString &pattern)
{
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    m_validation = validatePattern(pattern);
    present();
}

void RegexValidationView::present()
{
    if (m_validation.isValid) {
        const QString groups = m_validation.groupCount > 0
            ? tr("%1 capture groups: use $1, $2, etc. in content").arg(m_validation.groupCount)
            : QString();
        m_box->showState(Theme::Color::appValidationSuccess(),
            Theme::symbol(QStringLiteral("emblem-ok"), QStyle::SP_DialogApplyButton), tr("Valid regex pattern"),
            groups);
    } else {
        m_box->showState(Theme::Color::appValidationError(),
            Theme::symbol(QStringLiteral("dialog-error"), QStyle::SP_MessageBoxCritical), tr("Invalid regex pattern"),
            m_validation.error.value_or(QString()));
    }
}
