#include "ui/transfer/ImportSourceStep.h"

#include "ui/library/Theme.h"
#include "ui/transfer/SnippetImportSourceCard.h"
#include "ui/transfer/StepHeading.h"
#include "ui/transfer/TransferStyle.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

ImportSourceStep::ImportSourceStep(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("import-sources"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->addStretch();
    auto *heading = new StepHeading(20, this);
    heading->showHeading(TransferStyle::tintedSymbol(QStringLiteral("square.and.arrow.down.on.square"),
                             QFontMetrics(Theme::Font::appIconLarge()).height(), TransferStyle::secondary(palette()),
                             devicePixelRatioF()),
        QStringLiteral("Import Snippets"), QStringLiteral("Choose the app you want to import from"));
    layout->addWidget(heading);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    grid->setContentsMargins(0, 4, 0, 0);
    QList<SnippetImportSource> sources = SnippetImportSources::all();
    sources.removeOne(SnippetImportSource::VerbatixJSON);
    QWidget *previous = nullptr;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        auto *card = new SnippetImportSourceCard(sources[i], this);
        grid->addWidget(card, int(i / 3), int(i % 3));
        connect(
            card, &SnippetImportSourceCard::clicked, this, [this, source = sources[i]] { emit sourceChosen(source); });
        if (previous)
            setTabOrder(previous, card);
        else
            m_firstCard = card;
        previous = card;
    }
    layout->addLayout(grid);
    layout->setAlignment(grid, Qt::AlignHCenter);
    layout->addWidget(ownExportButton(previous), 0, Qt::AlignHCenter);
    layout->addStretch();
}

// Our own export is no other application, and a third row of cards would not
// fit the sheet: it is offered as a plain button under the applications.
QPushButton *ImportSourceStep::ownExportButton(QWidget *previous)
{
    const SnippetImportSource source = SnippetImportSource::VerbatixJSON;
    auto *button = new QPushButton(QStringLiteral("Import a Verbatix JSON Export..."), this);
    button->setObjectName(QStringLiteral("import-source-") + SnippetImportSourceCard::key(source));
    button->setFlat(true);
    button->setIcon(TransferStyle::tintedSymbol(SnippetImportSourceCard::symbolName(source),
        QFontMetrics(button->font()).height(), TransferStyle::accent(palette()), devicePixelRatioF()));
    button->setAccessibleName(
        QStringLiteral("Import from %1, %2")
            .arg(SnippetImportSources::displayName(source), SnippetImportSourceCard::description(source)));
    connect(button, &QPushButton::clicked, this, [this, source] { emit sourceChosen(source); });
    setTabOrder(previous, button);
    return button;
}
