#pragma once

#include "ui/editor/model/MacroBuilderEnums.h"

#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The controls the builder's forms are made of, so that every form reads the
// same way: free text in rounded fields, growing multi-line fields, whole
// numbers in the user's locale and pickers over the builder's enumerations.

// A multi-line field that grows with its text from two to four lines and
// scrolls beyond; Return is a line break and Tab moves on.
class GrowingTextEdit final : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit GrowingTextEdit(const QString &placeholder, QWidget *parent = nullptr);

private:
    void fitHeight();
};

// A single-line field whose Return submits it alone: the key does not reach
// the popover's default button.
class SubmitLineEdit final : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// A whole number written and read in the user's locale, 64 bits wide. Text
// that does not read as a number leaves the value as it was.
class WholeNumberField final : public QLineEdit
{
    Q_OBJECT

public:
    explicit WholeNumberField(const QString &placeholder, QWidget *parent = nullptr);

    std::optional<qint64> number() const;
    // Shows the value unless the text already reads as it, or the user is
    // still typing something that reads as no number yet.
    void showNumber(qint64 value);

signals:
    void numberEdited(qint64 value);
};

namespace MacroBuilderControls {

QLineEdit *textField(const QString &placeholder, const QString &objectName = {}, bool monospaced = false);
QCheckBox *toggle(const QString &text, const QString &objectName);
// A pop-up picker; its title is not shown but names it for accessibility.
QComboBox *picker(const QString &title, const QStringList &names, const QString &objectName);

template <BuilderEnum E> QComboBox *picker(const QString &title, const QString &objectName)
{
    QStringList names;
    for (const E value : allCases<E>())
        names.append(displayName(value));
    return picker(title, names, objectName);
}

template <BuilderEnum E> E pickedCase(const QComboBox *box)
{
    return allCases<E>().value(box->currentIndex());
}

template <BuilderEnum E> void showCase(QComboBox *box, E value)
{
    box->setCurrentIndex(int(allCases<E>().indexOf(value)));
}

// Text in the secondary colour.
QLabel *secondaryLabel(const QString &text, const QFont &font);
// A small bordered button of a variable strip.
QPushButton *stripButton(const QString &text, const QString &objectName);
// A row that scrolls sideways without scroll bars, for strips of buttons.
QWidget *scrollingStrip(const QString &caption, QHBoxLayout **buttons);

// The builder's symbols by their original names, drawn from the icon theme.
QIcon symbol(const QString &symbolName);

} // namespace MacroBuilderControls
