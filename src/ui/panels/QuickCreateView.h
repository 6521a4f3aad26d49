#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QuickCreateForm;
class SnippetStore;

// The Quick Create form's look, 480 pixels wide: the header with its close
// button, the label, abbreviation and group in one row, the content below,
// and the footer's hints (the saving key only where a key saves) with Cancel and "Save Snippet". The keyboard
// starts in the abbreviation. Escape dismisses once; Return in a line field
// or Ctrl+Return saves while the form can be saved, never for a form a link
// asked for (only the button saves that); Return in the content breaks the
// line. `dismiss` runs after Cancel, the close button, Escape and a save.
class QuickCreateView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 480;
    static constexpr int panelHeight = 340;

    QuickCreateView(QuickCreateForm &form, SnippetStore &store, bool reduceTransparency, std::function<void()> dismiss,
        QWidget *parent = nullptr);

    QuickCreateForm &form() const { return m_form; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeFields();
    QWidget *makeFooter();
    void fillGroups();
    void saveByKey();
    void save();

    QuickCreateForm &m_form;
    SnippetStore &m_store;
    bool m_reduceTransparency;
    std::function<void()> m_dismiss;
    QLineEdit *m_label = nullptr;
    QLineEdit *m_abbreviation = nullptr;
    QComboBox *m_group = nullptr;
    QPlainTextEdit *m_content = nullptr;
    QPushButton *m_save = nullptr;
};
