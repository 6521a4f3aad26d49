#pragma once

#include <QWidget>

#include <optional>

class FillInFieldViewModel;

// One row of the fill-in panel: the field's name above the control its kind
// asks for (a line, a text area, a dropdown or a checkbox), which writes the
// field's value on every edit.
class FillInFieldView final : public QWidget
{
    Q_OBJECT

public:
    explicit FillInFieldView(FillInFieldViewModel &field, QWidget *parent = nullptr);

    // The control that takes the keyboard focus and the typing.
    QWidget *control() const { return m_control; }

    // Sizes asked for by the snippet, in logical pixels: a single line is at
    // most 10 per unit of width, a text area at least 20 per row (3 rows
    // when none is asked). Values of 0 or below count as not asked; values
    // too large for the screen are held to it.
    static std::optional<int> maximumWidth(std::optional<qint64> width, int screenWidth);
    static int minimumHeight(std::optional<qint64> rows, int screenHeight);

private:
    QWidget *makeControl(FillInFieldViewModel &field);

    QWidget *m_control = nullptr;
};
