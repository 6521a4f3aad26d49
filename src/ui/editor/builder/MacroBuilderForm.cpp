#include "ui/editor/builder/MacroBuilderForm.h"

#include "ui/editor/LabeledField.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

MacroBuilderForm::MacroBuilderForm(MacroBuilderState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    m_column->setAlignment(Qt::AlignTop | Qt::AlignLeading);
}

void MacroBuilderForm::refresh()
{
    for (const auto &update : m_updates)
        update();
}

QWidget *MacroBuilderForm::addRow(QWidget *control, const QString &label)
{
    QWidget *row = label.isEmpty() ? control : new LabeledField(label, control);
    m_column->addWidget(row);
    return row;
}

void MacroBuilderForm::onRefresh(std::function<void()> update)
{
    m_updates.push_back(std::move(update));
}

void MacroBuilderForm::bind(QLineEdit *field, QString MacroBuilderDraft::*member)
{
    connect(field, &QLineEdit::textEdited, this,
        [this, member](const QString &text) { m_state.edit([&](MacroBuilderDraft &draft) { draft.*member = text; }); });
    onRefresh([this, field, member] {
        if (field->text() != draft().*member)
            field->setText(draft().*member);
    });
}

void MacroBuilderForm::bind(QPlainTextEdit *field, QString MacroBuilderDraft::*member)
{
    connect(field, &QPlainTextEdit::textChanged, this, [this, field, member] {
        const QString text = field->toPlainText();
        m_state.edit([&](MacroBuilderDraft &draft) { draft.*member = text; });
    });
    onRefresh([this, field, member] {
        if (field->toPlainText() != draft().*member) {
            const QSignalBlocker quiet(field);
            field->setPlainText(draft().*member);
        }
    });
}

void MacroBuilderForm::bind(QCheckBox *box, bool MacroBuilderDraft::*member)
{
    connect(box, &QCheckBox::toggled, this,
        [this, member](bool on) { m_state.edit([&](MacroBuilderDraft &draft) { draft.*member = on; }); });
    onRefresh([this, box, member] {
        const QSignalBlocker quiet(box);
        box->setChecked(draft().*member);
    });
}

void MacroBuilderForm::bind(WholeNumberField *field, qint64 MacroBuilderDraft::*member)
{
    connect(field, &WholeNumberField::numberEdited, this,
        [this, member](qint64 value) { m_state.edit([&](MacroBuilderDraft &draft) { draft.*member = value; }); });
    onRefresh([this, field, member] { field->showNumber(draft().*member); });
}
