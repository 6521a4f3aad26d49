#include "ui/editor/AbbreviationWarningView.h"

#include "ui/editor/FeedbackBox.h"
#include "ui/library/Theme.h"

#include <QVBoxLayout>

AbbreviationWarningView::AbbreviationWarningView(QWidget *parent)
    : QWidget(parent)
    , m_box(new FeedbackBox(this))
{
    setObjectName(QStringLiteral("abbreviation-warning"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_box);
}

void AbbreviationWarningView::setWarning(const SnippetConflictCheckResult &warning)
{
    using Kind = SnippetConflictCheckResult::Kind;
    const QString message = warning.message().value_or(QString());
    switch (warning.kind) {
    case Kind::ExactMatch:
        m_box->showState(Theme::Color::appValidationError(),
            Theme::symbol(QStringLiteral("dialog-warning"), QStyle::SP_MessageBoxWarning), tr("Duplicate Abbreviation"),
            message);
        break;
    case Kind::CaseInsensitiveMatch:
        m_box->showState(Theme::Color::appAccent(),
            Theme::symbol(QStringLiteral("dialog-information"), QStyle::SP_MessageBoxInformation),
            tr("Similar Abbreviation Exists"), message);
        break;
    case Kind::NoConflict:
        m_box->showState(Theme::Color::appValidationSuccess(),
            Theme::symbol(QStringLiteral("emblem-ok"), QStyle::SP_DialogApplyButton), tr("Abbreviation Available"),
            message);
        break;
    }
}
