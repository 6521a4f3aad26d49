#pragma once

#include <QAbstractButton>
#include <QFont>

// A fixed-size button drawn as a card: a symbol over a title over a short
// description, centred. The import's source cards and the export's format
// cards are its two kinds; each decides its fill and its colours.
class SymbolCard : public QAbstractButton
{
    Q_OBJECT

public:
    struct Look
    {
        QSize size;
        int spacing;
        int iconSize;
        QFont titleFont;
        QFont descriptionFont;
        qreal cornerRadius;
        int descriptionLines; // 0: as many as fit
    };

    SymbolCard(const QString &symbolName, const QString &title, const QString &description, Look look,
        QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    const QString &description() const { return m_description; }
    QSize sizeHint() const override { return m_look.size; }

protected:
    struct Colors
    {
        QColor symbol;
        QColor title;
        QColor description;
    };
    virtual void paintBackground(QPainter &painter, const QRectF &card) const = 0;
    virtual Colors colors() const = 0;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbolName;
    QString m_title;
    QString m_description;
    Look m_look;
};
