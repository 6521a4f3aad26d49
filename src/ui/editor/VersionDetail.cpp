#include "ui/editor/VersionDetail.h"

#include "ui/editor/model/VersionHistoryText.h"
#include "ui/library/Theme.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QGroupBox *box(const QString &objectName, const QString &title)
{
    auto *group = new QGroupBox(title);
    group->setObjectName(objectName);
    return group;
}

QLabel *bodyText(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Theme::Font::appBody());
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(Theme::Font::appSubheadlineMedium());
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A content shown whole, in a rounded, tinted block.
QLabel *contentBlock(const QString &objectName, const QString &content, const QColor &tint)
{
    QLabel *label = bodyText(content);
    label->setObjectName(objectName);
    label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    label->setMargin(8);
    label->setStyleSheet(QStringLiteral("QLabel { background-color: rgba(%1, %2, %3, %4); border-radius: 6px; }")
                             .arg(tint.red())
                             .arg(tint.green())
                             .arg(tint.blue())
                             .arg(tint.alphaF()));
    return label;
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

VersionDetail::VersionDetail(const SnippetVersion &version, const Snippet &current, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("version-history-detail"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *inside = new QWidget;
    auto *column = new QVBoxLayout(inside);
    column->setSpacing(16);

    QGroupBox *info = box(QStringLiteral("version-history-info"), tr("Version Info"));
    auto *infoRows = new QFormLayout(info);
    infoRows->addRow(tr("Saved"), bodyText(VersionHistoryText::savedText(version.savedAt)));
    if (version.changeDescription)
        infoRows->addRow(tr("Note"), bodyText(*version.changeDescription));
    infoRows->addRow(tr("Changes"), bodyText(version.changeSummary(current)));
    column->addWidget(info);

    QGroupBox *preview = box(QStringLiteral("version-history-content-preview"), tr("Content Preview"));
    auto *previewRows = new QVBoxLayout(preview);
    previewRows->setSpacing(12);
    auto *fields = new QFormLayout;
    fields->addRow(tr("Label"), bodyText(version.label));
    QLabel *abbreviation = bodyText(version.abbreviation);
    abbreviation->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    fields->addRow(tr("Abbreviation"), abbreviation);
    previewRows->addLayout(fields);
    previewRows->addWidget(caption(tr("Content:")));
    const QColor quaternary = withAlpha(palette().color(QPalette::PlaceholderText), 0.3 * 0.3);
    previewRows->addWidget(
        contentBlock(QStringLiteral("version-history-version-content"), version.content, quaternary));
    column->addWidget(preview);

    if (VersionHistoryText::contentDiffers(version, current)) {
        QGroupBox *compare = box(QStringLiteral("version-history-compare"), tr("Compare"));
        auto *compareRows = new QVBoxLayout(compare);
        compareRows->setSpacing(8);
        compareRows->addWidget(caption(tr("Current content:")));
        compareRows->addWidget(contentBlock(QStringLiteral("version-history-compare-current"), current.content,
            withAlpha(Theme::Color::appCompareCurrent().current(), 0.1)));
        compareRows->addWidget(caption(tr("Version content:")));
        compareRows->addWidget(contentBlock(QStringLiteral("version-history-compare-version"), version.content,
            withAlpha(Theme::Color::appCompareVersion().current(), 0.1)));
        column->addWidget(compare);
    }
    column->addStretch();
    setWidget(inside);
}
