#pragma once

#include <QWidget>

// A strip that holds one widget and shows it sliding down from its top edge:
// the strip is as tall as the part of the widget revealed, and the widget's
// hidden part lies above it.
class RevealSlot final : public QWidget
{
    Q_OBJECT

public:
    explicit RevealSlot(QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    // Takes the widget, deleting the one held before; none leaves the strip
    // empty and flat. Starts hidden.
    void setContent(QWidget *content);
    // From 0 (hidden) to 1 (all of the widget shown).
    void setRevealed(qreal fraction);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int contentHeight(int width) const;
    void placeContent();

    QWidget *m_content = nullptr;
    qreal m_revealed = 0;
};
