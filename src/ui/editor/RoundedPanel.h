#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <functional>

// A container drawn as a rounded rectangle, filled and optionally outlined,
// with colours taken from the palette at each paint so that a switch between
// light and dark recolours it: the editor's feedback, hint and preview boxes.
class RoundedPanel : public QWidget
{
    Q_OBJECT

public:
    using PaletteColor = std::function<QColor(const QPalette &)>;

    struct Look
    {
        PaletteColor fill {};
        PaletteColor outline {}; // none: no outline
        qreal cornerRadius = 6;
        qreal outlineWidth = 1;
        // Dashes of this length, 0 for a solid outline.
        qreal dashLength = 0;
    };

    explicit RoundedPanel(Look look, QWidget *parent = nullptr);

    void setLook(Look look);

    // A palette role at an opacity, e.g. the secondary colour at 30 %.
    static PaletteColor role(QPalette::ColorRole role, qreal opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};
