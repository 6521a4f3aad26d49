#pragma once

#include "ui/editor/builder/MacroBuilderControls.h"
#include "ui/editor/builder/MacroBuilderState.h"

#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QVBoxLayout;

// One kind's form in the popover: a leading-aligned column of rows, each
// bound to a field of the draft. Rows whose condition does not hold are
// hidden, never disabled, and their values stay in the draft.
class MacroBuilderForm : public QWidget
{
    Q_OBJECT

public:
    explicit MacroBuilderForm(MacroBuilderState &state, QWidget *parent = nullptr);

    // Shows what the draft holds now.
    void refresh();

protected:
    MacroBuilderState &state() const { return m_state; }
    const MacroBuilderDraft &draft() const { return m_state.draft(); }
    QVBoxLayout *column() const { return m_column; }

    // Adds a row; with a label it is a labelled field.
    QWidget *addRow(QWidget *control, const QString &label = {});
    // Runs on every refresh, after the bound controls are shown.
    void onRefresh(std::function<void()> update);

    void bind(QLineEdit *field, QString MacroBuilderDraft::*member);
    void bind(QPlainTextEdit *field, QString MacroBuilderDraft::*member);
    void bind(QCheckBox *box, bool MacroBuilderDraft::*member);
    void bind(WholeNumberField *field, qint64 MacroBuilderDraft::*member);
    template <BuilderEnum E> void bind(QComboBox *box, E MacroBuilderDraft::*member)
    {
        connect(box, &QComboBox::activated, this, [this, box, member] {
            const E picked = MacroBuilderControls::pickedCase<E>(box);
            m_state.edit([&](MacroBuilderDraft &draft) { draft.*member = picked; });
        });
        onRefresh([this, box, member] { MacroBuilderControls::showCase(box, draft().*member); });
    }

private:
    MacroBuilderState &m_state;
    QVBoxLayout *m_column;
    std::vector<std::function<void()>> m_updates;
};
