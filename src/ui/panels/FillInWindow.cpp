#include "ui/panels/FillInWindow.h"

#include "expansion/FillInViewModel.h"
#include "ui/panels/FillInFieldView.h"
#include "ui/panels/FillInPreviewSection.h"
#include "ui/panels/HintItem.h"
#include "ui/panels/PanelStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <variant>

FillInWindow::FillInWindow(FillInViewModel &viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_preview(new FillInPreviewSection(this))
{
    setObjectName(QStringLiteral("fill-in-window"));
    setMinimumSize(500, 360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("fill-in-fields"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *fields = new QWidget(scroll);
    m_rowLayout = new QVBoxLayout(fields);
    m_rowLayout->setSpacing(16);
    m_rowLayout->addStretch();
    scroll->setWidget(fields);
    layout->addWidget(scroll, 1);

    layout->addWidget(PanelStyle::divider(this));
    layout->addWidget(m_preview);
    layout->addWidget(PanelStyle::divider(this));
    layout->addWidget(makeButtonRow());

    connect(&m_viewModel, &FillInViewModel::fieldsChanged, this, &FillInWindow::rebuildRows);
    connect(&m_viewModel, &FillInViewModel::previewChanged, this,
        [this] { m_preview->setPreviewText(m_viewModel.previewText()); });
    rebuildRows();
    m_preview->setPreviewText(m_viewModel.previewText());
}

QWidget *FillInWindow::makeButtonRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), row);
    m_cancel->setObjectName(QStringLiteral("fill-in-cancel"));
    m_insert = new QPushButton(QStringLiteral("Insert"), row);
    m_insert->setObjectName(QStringLiteral("fill-in-insert"));
    m_insert->setAccessibleDescription(QStringLiteral("Inserts the filled-in snippet"));
    // Shortcuts of the window rather than of the buttons, which would click
    // only after showing the press.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, &m_viewModel, &FillInViewModel::cancel);
    for (const QKeySequence &insertKey :
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        new QShortcut(insertKey, this, &m_viewModel, &FillInViewModel::submit);
    // No default button: Return on a button or in a text area must not
    // insert. The footer says which keys do: Ctrl+Enter always, Return where
    // every field is one line.
    for (QPushButton *button : {m_cancel, m_insert})
        button->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, &m_viewModel, &FillInViewModel::cancel);
    connect(m_insert, &QPushButton::clicked, &m_viewModel, &FillInViewModel::submit);
    m_returnHint = new HintItem(QStringLiteral("Return"), QStringLiteral("Insert"), row);
    layout->addWidget(m_returnHint);
    layout->addWidget(new HintItem(QStringLiteral("Ctrl+Enter"), QStringLiteral("Insert"), row));
    layout->addStretch();
    layout->addWidget(m_cancel);
    layout->addWidget(m_insert);
    return row;
}

void FillInWindow::rebuildRows()
{
    for (FillInFieldView *row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    // Where no field takes a new line, Return in a line inserts, as in any
    // form of one-line fields.
    const QList<FillInFieldViewModel *> fields = m_viewModel.fields();
    const bool allOneLine = std::none_of(fields.cbegin(), fields.cend(), [](const FillInFieldViewModel *field) {
        return std::holds_alternative<FillInField::MultiLine>(field->type());
    });
    m_returnHint->setVisible(allOneLine);
    QWidget *previous = nullptr;
    for (FillInFieldViewModel *field : fields) {
        auto *row = new FillInFieldView(*field, m_rowLayout->parentWidget());
        m_rowLayout->insertWidget(m_rowLayout->count() - 1, row);
        if (auto *line = qobject_cast<QLineEdit *>(row->control()); line && allOneLine)
            connect(line, &QLineEdit::returnPressed, &m_viewModel, &FillInViewModel::submit);
        if (previous)
            setTabOrder(previous, row->control());
        previous = row->control();
        m_rows.append(row);
    }
    if (previous) {
        setTabOrder(previous, m_cancel);
        setTabOrder(m_cancel, m_insert);
    }
    if (isVisible())
        focusFirstField();
}

void FillInWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    focusFirstField();
}

void FillInWindow::focusFirstField()
{
    if (m_rows.isEmpty())
        return;
    QWidget *first = m_rows.constFirst()->control();
    first->setFocus(Qt::OtherFocusReason);
    // Typing replaces the default value, as in a field reached by Tab.
    if (auto *line = qobject_cast<QLineEdit *>(first))
        line->selectAll();
}
