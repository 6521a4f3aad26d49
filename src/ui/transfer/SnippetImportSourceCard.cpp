#include "ui/transfer/SnippetImportSourceCard.h"

#include "ui/library/Theme.h"
#include "ui/transfer/TransferStyle.h"

#include <QPainter>

namespace {

SymbolCard::Look sourceLook()
{
    return SymbolCard::Look {.size = QSize(170, 130),
        .spacing = 12,
        .iconSize = QFontMetrics(Theme::Font::appIconMedium()).height(),
        .titleFont = Theme::Font::appHeadline(),
        .descriptionFont = Theme::Font::appCaption(),
        .cornerRadius = 12,
        .descriptionLines = 0};
}

} // namespace

SnippetImportSourceCard::SnippetImportSourceCard(SnippetImportSource source, QWidget *parent)
    : SymbolCard(
        symbolName(source), SnippetImportSources::displayName(source), description(source), sourceLook(), parent)
    , m_source(source)
{
    setObjectName(QStringLiteral("import-source-") + key(source));
    setAccessibleName(QStringLiteral("Import from %1, %2").arg(title(), SymbolCard::description()));
}

QString SnippetImportSourceCard::symbolName(SnippetImportSource source)
{
    switch (source) {
    case SnippetImportSource::TextExpander:
        return QStringLiteral("text.cursor");
    case SnippetImportSource::TypeIt4Me:
        return QStringLiteral("keyboard");
    case SnippetImportSource::Raycast:
        return QStringLiteral("command");
    case SnippetImportSource::Espanso:
        return QStringLiteral("curlybraces");
    case SnippetImportSource::Alfred:
        return QStringLiteral("magnifyingglass");
    case SnippetImportSource::AText:
        return QStringLiteral("character.cursor.ibeam");
    case SnippetImportSource::VerbatixJSON:
        return QStringLiteral("doc.text");
    }
    return {};
}

QString SnippetImportSourceCard::description(SnippetImportSource source)
{
    switch (source) {
    case SnippetImportSource::TextExpander:
        return QStringLiteral("Import snippets from TextExpander");
    case SnippetImportSource::TypeIt4Me:
        return QStringLiteral("Import snippets from TypeIt4Me");
    case SnippetImportSource::Raycast:
        return QStringLiteral("Import Raycast JSON snippets");
    case SnippetImportSource::Espanso:
        return QStringLiteral("Import Espanso YAML matches");
    case SnippetImportSource::Alfred:
        return QStringLiteral("Import Alfred snippet collections");
    case SnippetImportSource::AText:
        return QStringLiteral("Import aText CSV or JSON exports");
    case SnippetImportSource::VerbatixJSON:
        return QStringLiteral("Bring back a Verbatix JSON export");
    }
    return {};
}

QString SnippetImportSourceCard::key(SnippetImportSource source)
{
    return SnippetImportSources::displayName(source).toLower().replace(u' ', u'-');
}

void SnippetImportSourceCard::paintBackground(QPainter &painter, const QRectF &card) const
{
    const qreal radius = 12;
    painter.setPen(QPen(TransferStyle::withAlpha(TransferStyle::secondary(palette()), 0.2), 1));
    painter.setBrush(TransferStyle::withAlpha(TransferStyle::quaternaryFill(palette()), 0.3));
    painter.drawRoundedRect(card, radius, radius);
}

SymbolCard::Colors SnippetImportSourceCard::colors() const
{
    const QColor secondary = TransferStyle::secondary(palette());
    return {TransferStyle::accent(palette()), palette().color(QPalette::WindowText), secondary};
}
