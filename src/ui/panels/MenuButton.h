#pragma once

#include <QAbstractButton>
#include <QIcon>

// A row of the menu-bar panel that runs a command: an optional symbol, the
// title with an optional monospaced second line, and the shortcut text at
// the right edge; a faint highlight while the pointer is over it, appearing
// and going at once. The whole row is the hit area. The "Recent" rows of
// the snippet list are drawn the same way (paintRow()).
class MenuButton final : public QAbstractButton
{
    Q_OBJECT

public:
    struct Content
    {
        QString title;
        QString subtitle;
        QIcon icon;
        QString shortcut;
    };

    explicit MenuButton(Content content, QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    // Shows another state of the same command (Pause becomes Resume) in
    // place, so that a row can change while its click is still running.
    void setContent(Content content);

    // "Title, subtitle, Shortcut: Ctrl+N", leaving out what is absent.
    static QString accessibleText(const Content &content);
    static int rowHeight(bool hasSubtitle);
    static void paintRow(
        QPainter &painter, const QRect &rect, const QPalette &palette, const Content &content, bool isHovered);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Content m_content;
};
