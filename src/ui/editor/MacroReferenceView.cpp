#include "ui/editor/MacroReferenceView.h"

#include "ui/editor/Divider.h"
#include "ui/editor/model/MacroHints.h"
#include "ui/library/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *caption(const QString &text, const QFont &font, QWidget *parent, bool tertiary = false)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    label->setEnabled(!tertiary);
    return label;
}

QWidget *macroRow(const MacroInfo &macro, const std::function<void(const QString &)> &onInsert, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *insert = new QToolButton(row);
    insert->setText(macro.syntax);
    insert->setObjectName(QStringLiteral("macro-reference-entry"));
    insert->setAutoRaise(true);
    insert->setCursor(Qt::PointingHandCursor);
    insert->setFont(Theme::Font::appCaptionMonospaced());
    insert->setToolTip(MacroReferenceView::tr("Click to insert"));
    insert->setAccessibleName(macro.syntax);
    insert->setAccessibleDescription(macro.description);
    Theme::useColor(insert, QPalette::ButtonText, Theme::Color::appAccent());
    QObject::connect(insert, &QToolButton::clicked, row, [onInsert, syntax = macro.syntax] { onInsert(syntax); });
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(insert);
    layout->addWidget(caption(QStringLiteral("—"), Theme::Font::appCaption2(), row, true));
    layout->addWidget(caption(macro.description, Theme::Font::appCaption(), row), 1);
    return row;
}

QWidget *category(const MacroCategory &category, const std::function<void(const QString &)> &onInsert, QWidget *parent)
{
    auto *view = new QWidget(parent);
    auto *heading = new QLabel(category.title, view);
    heading->setFont(Theme::Font::appCaptionMedium());
    heading->setForegroundRole(QPalette::PlaceholderText);
    heading->setAccessibleName(category.title);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(heading);
    for (const MacroInfo &macro : category.macros)
        layout->addWidget(macroRow(macro, onInsert, view));
    return view;
}

} // namespace

MacroReferenceView::MacroReferenceView(
    std::function<void(const QString &)> onInsert, std::function<void()> onOpenBuilder, QWidget *parent)
    : RoundedPanel({.fill = RoundedPanel::role(QPalette::PlaceholderText, 0.04), .cornerRadius = 8}, parent)
    , m_onInsert(std::move(onInsert))
    , m_onOpenBuilder(std::move(onOpenBuilder))
    , m_disclosure(new QToolButton(this))
{
    setObjectName(QStringLiteral("macro-reference"));
    m_disclosure->setObjectName(QStringLiteral("macro-reference-disclosure"));
    m_disclosure->setText(tr("Macro Reference"));
    m_disclosure->setCheckable(true);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setArrowType(Qt::RightArrow);
    m_disclosure->setForegroundRole(QPalette::PlaceholderText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_disclosure, 0, Qt::AlignLeft);
    connect(m_disclosure, &QToolButton::toggled, this, &MacroReferenceView::setExpanded);
}

bool MacroReferenceView::isExpanded() const
{
    return m_disclosure->isChecked();
}

void MacroReferenceView::setExpanded(bool expanded)
{
    m_disclosure->setChecked(expanded);
    m_disclosure->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    // Built on first opening: most editors never show the catalogue.
    if (expanded && !m_contents) {
        m_contents = makeContents();
        layout()->addWidget(m_contents);
    }
    if (m_contents)
        m_contents->setVisible(expanded);
}

QWidget *MacroReferenceView::makeContents()
{
    auto *contents = new QWidget(this);
    contents->setObjectName(QStringLiteral("macro-reference-contents"));
    auto *layout = new QVBoxLayout(contents);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_onOpenBuilder) {
        auto *intro = new QHBoxLayout;
        intro->addWidget(caption(tr("Click any macro below to insert at the cursor, or use the visual builder:"),
                             Theme::Font::appCaption(), contents),
            1);
        auto *open = new QPushButton(Theme::symbol(QStringLiteral("tools-wizard"), QStyle::SP_FileDialogContentsView),
            tr("Open Macro Builder..."), contents);
        open->setObjectName(QStringLiteral("macro-reference-open-builder"));
        open->setFont(Theme::Font::appCaption());
        connect(open, &QPushButton::clicked, this, [this] { m_onOpenBuilder(); });
        intro->addWidget(open);
        layout->addLayout(intro);
        layout->addWidget(makeDivider(contents));
    }
    for (const MacroCategory &entry : macroCatalogue()) {
        layout->addWidget(category(entry, m_onInsert, contents));
        layout->addWidget(makeDivider(contents));
    }
    layout->addWidget(caption(tr("Date Format Codes"), Theme::Font::appCaptionMedium(), contents));
    layout->addWidget(caption(tr("yyyy = year, MM = month, dd = day, HH = hour, mm = minute, ss = second"),
        Theme::Font::appCaption2(), contents, true));
    layout->addWidget(caption(
        tr("MMMM = full month name, MMM = short month, EEEE = weekday"), Theme::Font::appCaption2(), contents, true));
    return contents;
}
