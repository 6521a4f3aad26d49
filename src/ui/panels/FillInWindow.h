#pragma once

#include <QList>
#include <QWidget>

class FillInFieldView;
class FillInPreviewSection;
class FillInViewModel;
class HintItem;
class QPushButton;
class QVBoxLayout;

// The content of the fill-in panel: one row per field, the live preview and
// the Cancel and Insert buttons; the panel's frame holds the title and the
// close button. It keeps no
// data of its own: values live in the view model, and every action is its
// submit() or cancel(). Keyboard first: the first field has the focus, Tab
// runs through the fields to Cancel and Insert, Escape cancels, Ctrl+Return
// inserts, and so does Return in a line where no field is a text area.
class FillInWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit FillInWindow(FillInViewModel &viewModel, QWidget *parent = nullptr);

    const QList<FillInFieldView *> &rows() const { return m_rows; }
    const FillInPreviewSection &preview() const { return *m_preview; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeButtonRow();
    void rebuildRows();
    void focusFirstField();

    FillInViewModel &m_viewModel;
    QVBoxLayout *m_rowLayout;
    QList<FillInFieldView *> m_rows;
    FillInPreviewSection *m_preview;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_insert = nullptr;
    HintItem *m_returnHint = nullptr;
};
