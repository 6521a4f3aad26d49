#include "ui/transfer/TransferStyle.h"

#include "ui/library/Theme.h"

#include <QFrame>
#include <QHash>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

namespace TransferStyle {

QFont title2Medium()
{
    QFont font = Theme::Font::appTitle2();
    font.setWeight(QFont::Medium);
    return font;
}

QFont subheadline()
{
    QFont font = Theme::Font::appSubheadlineMedium();
    font.setWeight(QFont::Normal);
    return font;
}

QFont monospacedBody(QFont::Weight weight)
{
    QFont font = Theme::Font::appCaptionMonospaced();
    font.setPointSizeF(Theme::Font::appBody().pointSizeF());
    font.setWeight(weight);
    return font;
}

QColor accent(const QPalette &palette)
{
    return Theme::Color::appAccent().resolved(palette);
}

QColor secondary(const QPalette &palette)
{
    return Theme::secondaryText(palette);
}

QColor quaternaryFill(const QPalette &palette)
{
    return withAlpha(palette.color(QPalette::Active, QPalette::WindowText), 0.1);
}

QColor withAlpha(QColor color, qreal opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QIcon symbol(const QString &name)
{
    struct Desktop
    {
        const char *iconName;
        QStyle::StandardPixmap fallback;
    };
    static const QHash<QString, Desktop> table {
        {QStringLiteral("xmark.circle.fill"), {"window-close", QStyle::SP_TitleBarCloseButton}},
        {QStringLiteral("square.and.arrow.down.on.square"), {"document-import", QStyle::SP_DialogOpenButton}},
        {QStringLiteral("square.and.arrow.up.on.square"), {"document-export", QStyle::SP_DialogSaveButton}},
        {QStringLiteral("text.cursor"), {"insert-text", QStyle::SP_FileIcon}},
        {QStringLiteral("keyboard"), {"input-keyboard", QStyle::SP_ComputerIcon}},
        {QStringLiteral("command"), {"utilities-terminal", QStyle::SP_CommandLink}},
        {QStringLiteral("curlybraces"), {"text-x-script", QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("magnifyingglass"), {"edit-find", QStyle::SP_FileDialogContentsView}},
        {QStringLiteral("character.cursor.ibeam"), {"accessories-text-editor", QStyle::SP_FileDialogListView}},
        {QStringLiteral("tablecells"), {"x-office-spreadsheet", QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("doc.text"), {"text-x-generic", QStyle::SP_FileIcon}},
        {QStringLiteral("folder"), {"folder", QStyle::SP_DirIcon}},
        {QStringLiteral("tray"), {"mail-folder-inbox", QStyle::SP_DirOpenIcon}},
        {QStringLiteral("exclamationmark.triangle"), {"dialog-warning", QStyle::SP_MessageBoxWarning}},
        {QStringLiteral("exclamationmark.triangle.fill"), {"dialog-warning", QStyle::SP_MessageBoxWarning}},
        {QStringLiteral("xmark.circle"), {"dialog-error", QStyle::SP_MessageBoxCritical}},
        {QStringLiteral("wand.and.stars"), {"tools-check-spelling", QStyle::SP_BrowserReload}},
        {QStringLiteral("doc.badge.gearshape"), {"application-x-executable", QStyle::SP_FileIcon}},
        {QStringLiteral("arrow.right.doc.on.clipboard"), {"edit-paste", QStyle::SP_ArrowRight}},
        {QStringLiteral("info.circle"), {"dialog-information", QStyle::SP_MessageBoxInformation}},
    };
    const auto found = table.constFind(name);
    if (found == table.constEnd())
        return {};
    return Theme::symbol(QString::fromLatin1(found->iconName), found->fallback);
}

QPixmap tintedSymbol(const QString &name, int size, const QColor &color, qreal devicePixelRatio)
{
    // Rows draw the same few symbols over and over; the icon theme is
    // searched once for each.
    static QHash<QString, QPixmap> drawn;
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(name).arg(size).arg(color.rgba()).arg(devicePixelRatio);
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    QImage image = symbol(name).pixmap(QSize(size, size), devicePixelRatio).toImage();
    if (image.isNull())
        return {};
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return *drawn.insert(key, QPixmap::fromImage(image));
}

QPushButton *button(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *pushButton = new QPushButton(text, parent);
    pushButton->setObjectName(objectName);
    pushButton->setAutoDefault(false);
    return pushButton;
}

QFrame *divider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(role, color);
    widget->setPalette(palette);
}

} // namespace TransferStyle
