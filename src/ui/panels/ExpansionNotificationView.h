#pragma once

#include "model/AppSettings.h"
#include "ui/panels/ExpansionNotificationContent.h"

#include <QPainterPath>
#include <QWidget>

// The notice's look. Subtle: a capsule with the state's symbol in its
// colour and one line. Popup: a card with a round badge in the state's
// colour, the display title (an error's on at most two lines), and the
// second line (the error on at most two lines, the paste hint, or the
// abbreviation → content preview). Made anew
// for each notice; the window shapes itself to outline() instead of
// drawing a shadow.
class ExpansionNotificationView final : public QWidget
{
    Q_OBJECT

public:
    ExpansionNotificationView(
        ExpansionNotificationContent content, NotificationStyle style, bool reduceTransparency, QWidget *parent);

    // The popup's height at `width`, at least `atLeast`: more where an
    // error's title or second line wraps onto a second line.
    static int popupHeight(const ExpansionNotificationContent &content, int width, int atLeast);
    // The width of the subtle capsule that shows its line whole.
    static int subtleWidth(const ExpansionNotificationContent &content);

    const ExpansionNotificationContent &content() const { return m_content; }
    QPainterPath outline() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintSubtle(QPainter &painter);
    void paintPopup(QPainter &painter);

    ExpansionNotificationContent m_content;
    NotificationStyle m_style;
    bool m_reduceTransparency;
};
