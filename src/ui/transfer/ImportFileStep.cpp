#include "ui/transfer/ImportFileStep.h"

#include "ui/library/Theme.h"
#include "ui/transfer/FormatInfoView.h"
#include "ui/transfer/RoundedBox.h"
#include "ui/transfer/SnippetImportSourceCard.h"
#include "ui/transfer/StepHeading.h"
#include "ui/transfer/TransferStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// "an" before the sources whose names are said starting with a vowel
// ("an aText export file", "an Espanso export file").
QString article(const QString &name)
{
    return QStringLiteral("AEIOUaeiou").contains(name.front()) ? QStringLiteral("an") : QStringLiteral("a");
}

} // namespace

ImportFileStep::ImportFileStep(QWidget *parent)
    : QWidget(parent)
    , m_heading(new StepHeading(24, this))
    , m_chooseFile(TransferStyle::button(QStringLiteral("Choose File..."), QStringLiteral("import-choose-file"), this))
    , m_chooseFolder(
          TransferStyle::button(QStringLiteral("Choose Folder..."), QStringLiteral("import-choose-folder"), this))
    , m_formats(new QHBoxLayout)
{
    setObjectName(QStringLiteral("import-file"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(24);
    layout->addStretch();
    m_heading->titleLabel()->setObjectName(QStringLiteral("import-file-title"));
    m_heading->promptLabel()->setObjectName(QStringLiteral("import-file-prompt"));
    layout->addWidget(m_heading);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_chooseFile);
    buttons->addWidget(m_chooseFolder);
    layout->addLayout(buttons);
    layout->setAlignment(buttons, Qt::AlignHCenter);
    layout->addStretch();

    auto *box = new RoundedBox(TransferStyle::withAlpha(TransferStyle::quaternaryFill(palette()), 0.5), 8, this);
    box->setObjectName(QStringLiteral("import-formats"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setSpacing(8);
    auto *heading = new QLabel(QStringLiteral("Supported Formats:"), box);
    heading->setFont(Theme::Font::appSubheadlineMedium());
    boxLayout->addWidget(heading);
    m_formats->setSpacing(16);
    boxLayout->addLayout(m_formats);
    layout->addWidget(box);

    connect(m_chooseFile, &QPushButton::clicked, this, &ImportFileStep::chooseFile);
    connect(m_chooseFolder, &QPushButton::clicked, this, &ImportFileStep::chooseFolder);
}

bool ImportFileStep::readsFolders(SnippetImportSource source)
{
    return source == SnippetImportSource::TextExpander || source == SnippetImportSource::Alfred;
}

void ImportFileStep::showSource(SnippetImportSource source)
{
    if (m_shown == source)
        return;
    m_shown = source;
    const QString name = SnippetImportSources::displayName(source);
    m_heading->showHeading(
        TransferStyle::tintedSymbol(SnippetImportSourceCard::symbolName(source),
            QFontMetrics(Theme::Font::appIconLarge()).height(), TransferStyle::accent(palette()), devicePixelRatioF()),
        QStringLiteral("Import from %1").arg(name),
        QStringLiteral("Select %1 %2 export file").arg(article(name), name));
    m_chooseFolder->setVisible(readsFolders(source));

    while (QLayoutItem *item = m_formats->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &extension : FormatInfoView::supportedExtensions(source))
        m_formats->addWidget(FormatInfoView::forExtension(source, extension, this));
}
