#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <QSignalBlocker>

#include <initializer_list>
#include <utility>

class QVBoxLayout;

// The controls every preferences tab is made of.

// A switch. One that reports its state says "On" or "Off" as its
// accessibility value, for screen readers that announce the value only.
class PreferenceSwitch final : public QCheckBox
{
    Q_OBJECT

public:
    PreferenceSwitch(const QString &title, const QString &name, QWidget *parent = nullptr);

    void setReportsOnOff(bool reports) { m_reportsOnOff = reports; }
    bool reportsOnOff() const { return m_reportsOnOff; }
    // Shows the value without emitting a change.
    void showValue(bool on);

private:
    bool m_reportsOnOff = false;
};

// An explanation under a control, in the caption font and the secondary
// colour. One that only repeats what its control already says is hidden
// from accessibility.
class PreferenceCaption final : public QLabel
{
    Q_OBJECT

public:
    PreferenceCaption(const QString &text, const QString &name, QWidget *parent = nullptr);

    void setHiddenFromAccessibility(bool hidden) { m_hiddenFromAccessibility = hidden; }
    bool isHiddenFromAccessibility() const { return m_hiddenFromAccessibility; }

private:
    bool m_hiddenFromAccessibility = false;
};

// A tab's content: sections stacked in a scroll area, as a grouped form.
class PreferenceForm final : public QScrollArea
{
    Q_OBJECT

public:
    explicit PreferenceForm(const QString &name, QWidget *parent = nullptr);

    // A section with a header, or none for an empty title; its rows go into
    // the returned layout.
    QVBoxLayout *addSection(const QString &title, const QString &name);
    // A picker with its label before it.
    static void addPickerRow(QVBoxLayout *section, const QString &label, QComboBox *picker);
    // Call once all sections are in: they keep to the top, and the form
    // fills `tab`.
    void finish(QWidget *tab);
    // The size that shows the whole form at `width`, or wider where its rows
    // need more: its window grows to it, and scrolls only on a small screen.
    QSize contentSize(int width) const;

private:
    QVBoxLayout *m_sections;
};

// A button that tells screen readers a value besides its name, such as the
// shortcut a recorder holds.
class ValueButton final : public QPushButton
{
    Q_OBJECT

public:
    explicit ValueButton(const QString &name, QWidget *parent = nullptr);

    QString accessibleValue() const { return m_accessibleValue; }
    void setAccessibleValue(const QString &value);

private:
    QString m_accessibleValue;
};

// A picker of enumeration values, each row a text and its value.
namespace PreferencePicker {

template <typename Enum> QComboBox *make(const QString &name, std::initializer_list<std::pair<QString, Enum>> rows)
{
    auto *picker = new QComboBox;
    picker->setObjectName(name);
    for (const auto &[text, value] : rows)
        picker->addItem(text, int(value));
    return picker;
}

// Shows the value without emitting a change.
template <typename Enum> void select(QComboBox *picker, Enum value)
{
    const QSignalBlocker blocker(picker);
    picker->setCurrentIndex(picker->findData(int(value)));
}

template <typename Enum> Enum valueAt(const QComboBox *picker, int index)
{
    return Enum(picker->itemData(index).toInt());
}

} // namespace PreferencePicker
