#include "ui/editor/CaptureGroupHintView.h"

#include "ui/library/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *entry(const QString &text, QPalette::ColorRole role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Theme::Font::appCaption2());
    label->setForegroundRole(role);
    return label;
}

} // namespace

CaptureGroupHintView::CaptureGroupHintView(QWidget *parent)
    : RoundedPanel(
        {.fill = [](const QPalette &palette) { return Theme::Color::appAccentTint().resolved(palette); }}, parent)
    , m_row(new QWidget(this))
{
    setObjectName(QStringLiteral("capture-group-hint"));
    auto *title = new QLabel(tr("Capture Group Variables"), this);
    title->setFont(Theme::Font::appCaption());
    Theme::useColor(title, QPalette::WindowText, Theme::Color::appAccent());
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(title);
    layout->addWidget(m_row);
}

void CaptureGroupHintView::setGroupCount(int groupCount)
{
    if (groupCount == m_groupCount)
        return;
    m_groupCount = groupCount;
    auto *row = static_cast<QHBoxLayout *>(m_row->layout());
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    row->addWidget(entry(tr("$0 = full match"), QPalette::PlaceholderText, m_row));
    for (int group = 1; group <= std::min(groupCount, 5); ++group)
        row->addWidget(entry(tr("$%1 = group %1").arg(group), QPalette::PlaceholderText, m_row));
    if (groupCount >= 6) {
        QLabel *more = entry(QStringLiteral("..."), QPalette::PlaceholderText, m_row);
        more->setEnabled(false); // the tertiary colour
        row->addWidget(more);
    }
    row->addStretch();
    setAccessibleName(tr("Capture Group Variables") + QStringLiteral(": ") + entries().join(QStringLiteral(", ")));
}

QStringList CaptureGroupHintView::entries() const
{
    QStringList texts;
    for (const QLabel *label : m_row->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        texts << label->text();
    return texts;
}
