#pragma once

#include "clipboard/ClipboardHistoryItem.h"

#include <QDateTime>
#include <QStyle>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

// One entry of the clipboard history list: a type icon, a one-line preview,
// a line with the age, the source application and the length, and, while the
// row is hovered or selected, Paste and Delete buttons. The age is worked
// out from `now` each time it is drawn, so an open panel never shows a stale
// one. A click elsewhere on the row is the list's to handle (clicked()).
class ClipboardHistoryRow final : public QWidget
{
    Q_OBJECT

public:
    ClipboardHistoryRow(
        const ClipboardHistoryItem &item, bool isSelected, std::function<QDateTime()> now, QWidget *parent = nullptr);

    const ClipboardHistoryItem &item() const { return m_item; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);

signals:
    void clicked();
    void pasteRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QToolButton *makeButton(
        const QString &name, const QString &iconName, QStyle::StandardPixmap fallback, const QString &text);
    void updateButtons();
    // Called as the age is drawn.
    void refreshAge();

    ClipboardHistoryItem m_item;
    bool m_isSelected = false;
    bool m_isHovered = false;
    std::function<QDateTime()> m_now;
    QLabel *m_age = nullptr;
    QWidget *m_buttons = nullptr;
};
