#include "ui/editor/VersionRow.h"

#include "base/RelativeTime.h"
#include "ui/editor/model/VersionHistoryText.h"
#include "ui/library/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *line(const QString &text, const QFont &font, qreal opacity, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    // One line, cut at the row's edge, however long the text.
    label->setText(QString(text).replace(u'\n', u' '));
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette palette = label->palette();
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(opacity);
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

VersionRow::VersionRow(
    const SnippetVersion &version, const Snippet &currentSnippet, const QDateTime &now, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("version-row"));
    const QString age = RelativeTime::describe(version.savedAt, now);
    const bool changed = VersionHistoryText::contentDiffers(version, currentSnippet);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    QLabel *ageLabel = line(age, Theme::Font::appSubheadlineMedium(), 1.0, this);
    ageLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    top->addWidget(ageLabel);
    top->addStretch();
    if (changed) {
        auto *mark = new QLabel(this);
        mark->setObjectName(QStringLiteral("version-row-content-changed"));
        const int side = QFontMetrics(Theme::Font::appCaption()).height();
        mark->setPixmap(Theme::symbol(QStringLiteral("text-x-generic"), QStyle::SP_FileIcon).pixmap(side, side));
        top->addWidget(mark);
    }
    auto *column = new QVBoxLayout(this);
    column->setSpacing(4);
    column->setContentsMargins(4, 4, 4, 4);
    column->addLayout(top);
    column->addWidget(
        line(VersionHistoryText::changeLine(version, currentSnippet), Theme::Font::appCaption(), 0.7, this));
    column->addWidget(line(VersionHistoryText::contentPreview(version.content), Theme::Font::appCaption(), 0.5, this));
    setAccessibleName(VersionHistoryText::rowAccessibleName(age, changed));
}
