#include "ui/transfer/ImportProgressStep.h"

#include "ui/library/Theme.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

constexpr int barSteps = 1000;

} // namespace

ImportProgressStep::ImportProgressStep(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_note(new QLabel(QStringLiteral("Adding the snippets to the library. This can no longer be cancelled."), this))
{
    setObjectName(QStringLiteral("import-progress-step"));
    m_title->setObjectName(QStringLiteral("import-progress-title"));
    m_title->setAlignment(Qt::AlignHCenter);
    m_bar->setObjectName(QStringLiteral("import-progress"));
    m_bar->setAccessibleName(QStringLiteral("Import progress"));
    m_bar->setRange(0, barSteps);
    m_bar->setTextVisible(false);
    m_note->setObjectName(QStringLiteral("import-progress-note"));
    m_note->setAlignment(Qt::AlignHCenter);
    m_note->setWordWrap(true);
    Theme::useSecondaryText(m_note);
    m_note->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addStretch();
    layout->addWidget(m_title);
    layout->addWidget(m_bar);
    layout->addWidget(m_note);
    layout->addStretch();
}

void ImportProgressStep::showProgress(qsizetype snippetCount, double progress, bool committing)
{
    m_title->setText(QStringLiteral("Importing %1 Snippets...").arg(snippetCount));
    // A range of nothing makes the bar a busy indicator.
    m_bar->setRange(0, committing ? 0 : barSteps);
    m_bar->setValue(committing ? 0 : int(progress * barSteps));
    m_note->setVisible(committing);
}
