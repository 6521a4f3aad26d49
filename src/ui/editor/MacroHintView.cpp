#include "ui/editor/MacroHintView.h"

#include "ui/editor/model/MacroHints.h"
#include "ui/library/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QWidget *chip(const DetectedMacro &macro, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *name = new QLabel(QStringLiteral("{{") + macro.name + QStringLiteral("}}"), row);
    name->setObjectName(QStringLiteral("macro-hint-name"));
    name->setFont(Theme::Font::appCaptionMonospaced());
    Theme::useColor(name, QPalette::WindowText, Theme::Color::appAccent());
    auto *arrow = new QLabel(QStringLiteral("→"), row);
    arrow->setFont(Theme::Font::appCaption2());
    arrow->setEnabled(false);
    auto *preview = new QLabel(macro.preview, row);
    preview->setObjectName(QStringLiteral("macro-hint-preview"));
    preview->setFont(Theme::Font::appCaption());
    preview->setForegroundRole(QPalette::PlaceholderText);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(name);
    layout->addWidget(arrow);
    layout->addWidget(preview);
    layout->addStretch();
    row->setAccessibleName(name->text() + u' ' + macro.preview);
    return row;
}

} // namespace

MacroHintView::MacroHintView(QWidget *parent)
    : RoundedPanel({.fill = RoundedPanel::role(QPalette::PlaceholderText, 0.1)}, parent)
    , m_chips(new QWidget(this))
{
    setObjectName(QStringLiteral("macro-hints"));
    auto *title = new QLabel(tr("Detected Macros"), this);
    title->setFont(Theme::Font::appCaption());
    title->setForegroundRole(QPalette::PlaceholderText);
    auto *chips = new QVBoxLayout(m_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(title);
    layout->addWidget(m_chips);
    setVisible(false);
}

void MacroHintView::setContent(const QString &content)
{
    const QList<DetectedMacro> found = detectMacros(content);
    // Most keystrokes change no chip; rebuilding them each time would cost
    // more than the detection.
    setVisible(!found.isEmpty());
    if (found == m_shown)
        return;
    m_shown = found;
    QLayout *chips = m_chips->layout();
    while (QLayoutItem *item = chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const DetectedMacro &macro : found)
        chips->addWidget(chip(macro, m_chips));
}

QStringList MacroHintView::chips() const
{
    QStringList texts;
    for (const QWidget *row : m_chips->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        texts << row->findChild<QLabel *>(QStringLiteral("macro-hint-name"))->text() + QStringLiteral(" → ")
                + row->findChild<QLabel *>(QStringLiteral("macro-hint-preview"))->text();
    }
    return texts;
}
