#include "ui/transfer/FormatInfoView.h"

#include "ui/library/Theme.h"
#include "ui/transfer/TransferStyle.h"

#include <QLabel>
#include <QVBoxLayout>

FormatInfoView::FormatInfoView(const QString &icon, const QString &title, const QString &description, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_title(title)
    , m_description(description)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(title + QStringLiteral(", ") + description);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *symbol = new QLabel(this);
    const int size = QFontMetrics(Theme::Font::appTitle2()).height();
    symbol->setPixmap(
        TransferStyle::tintedSymbol(icon, size, TransferStyle::secondary(palette()), devicePixelRatioF()));
    auto *name = new QLabel(title, this);
    name->setObjectName(QStringLiteral("format-title"));
    name->setFont(Theme::Font::appCaptionMedium());
    auto *text = new QLabel(description, this);
    text->setObjectName(QStringLiteral("format-description"));
    text->setFont(Theme::Font::appCaption2());
    Theme::useSecondaryText(text);
    for (QLabel *label : {symbol, name, text}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        layout->addWidget(label);
    }
}

QStringList FormatInfoView::supportedExtensions(SnippetImportSource source)
{
    switch (source) {
    case SnippetImportSource::TextExpander:
        return {QStringLiteral("textexpander"), QStringLiteral("plist"), QStringLiteral("csv"), QStringLiteral("xml")};
    case SnippetImportSource::TypeIt4Me:
        return {QStringLiteral("typeit4me"), QStringLiteral("typeit4me.txt"), QStringLiteral("txt")};
    case SnippetImportSource::Raycast:
        return {QStringLiteral("json")};
    case SnippetImportSource::Espanso:
        return {QStringLiteral("yml"), QStringLiteral("yaml")};
    case SnippetImportSource::Alfred:
        return {QStringLiteral("alfredsnippets"), QStringLiteral("json")};
    case SnippetImportSource::AText:
        return {QStringLiteral("csv"), QStringLiteral("json")};
    case SnippetImportSource::VerbatixJSON:
        return {QStringLiteral("json")};
    }
    return {};
}

FormatInfoView *FormatInfoView::forExtension(SnippetImportSource source, const QString &extension, QWidget *parent)
{
    auto *view = new FormatInfoView(iconFor(extension), u'.' + extension, descriptionFor(source, extension), parent);
    view->setObjectName(QStringLiteral("import-format-") + extension);
    return view;
}

QString FormatInfoView::iconFor(const QString &extension)
{
    return extension == u"csv" ? QStringLiteral("tablecells") : QStringLiteral("doc.text");
}

QString FormatInfoView::descriptionFor(SnippetImportSource source, const QString &extension)
{
    static const QList<std::pair<QString, QString>> fixed {
        {QStringLiteral("textexpander"), QStringLiteral("TextExpander export")},
        {QStringLiteral("typeit4me"), QStringLiteral("TypeIt4Me export")},
        {QStringLiteral("plist"), QStringLiteral("Property list")},
        {QStringLiteral("csv"), QStringLiteral("CSV export")},
        {QStringLiteral("xml"), QStringLiteral("TextExpander XML")},
        {QStringLiteral("yml"), QStringLiteral("Espanso YAML")},
        {QStringLiteral("yaml"), QStringLiteral("Espanso YAML")},
        {QStringLiteral("alfredsnippets"), QStringLiteral("Alfred collection")},
    };
    if (extension == u"json" && source == SnippetImportSource::VerbatixJSON)
        return QStringLiteral("Verbatix export");
    if (extension == u"json")
        return SnippetImportSources::displayName(source) + QStringLiteral(" JSON");
    for (const auto &[known, description] : fixed) {
        if (known == extension)
            return description;
    }
    return extension;
}
