#include "ui/library/UndoToastView.h"

#include "ui/library/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr int cornerRadius = 10;

} // namespace

UndoToastView::UndoToastView(bool reduceTransparency, QWidget *parent)
    : QAbstractButton(parent)
    , m_reduceTransparency(reduceTransparency)
    , m_message(new QLabel(this))
{
    setObjectName(QStringLiteral("undo-toast"));
    auto *icon = new QLabel(this);
    const int iconSize = QFontMetrics(Theme::Font::appBody()).height();
    icon->setPixmap(Theme::symbol(QStringLiteral("edit-undo"), QStyle::SP_ArrowBack).pixmap(iconSize, iconSize));
    m_message->setFont(Theme::Font::appBody());
    auto *undo = new QPushButton(tr("Undo"), this);
    undo->setObjectName(QStringLiteral("undo-toast-undo-button"));
    undo->setFlat(true);
    QFont medium = undo->font();
    medium.setWeight(QFont::Medium);
    undo->setFont(medium);
    Theme::useTextColor(undo, QPalette::ButtonText, Theme::Color::appAccent());
    auto *dismiss = new QToolButton(this);
    dismiss->setObjectName(QStringLiteral("undo-toast-dismiss-button"));
    dismiss->setIcon(Theme::symbol(QStringLiteral("window-close"), QStyle::SP_TitleBarCloseButton));
    dismiss->setAccessibleName(tr("Dismiss"));
    dismiss->setAutoRaise(true);
    connect(undo, &QPushButton::clicked, this, &UndoToastView::undoRequested);
    // The press of assistive technologies.
    connect(this, &QAbstractButton::clicked, this, &UndoToastView::undoRequested);
    setFocusPolicy(Qt::NoFocus);
    connect(dismiss, &QToolButton::clicked, this, &UndoToastView::dismissRequested);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(12);
    layout->addWidget(icon);
    layout->addWidget(m_message, 1);
    layout->addWidget(undo);
    layout->addWidget(dismiss);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 26));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);
}

void UndoToastView::setMessage(const QString &message)
{
    m_message->setText(message);
    setAccessibleName(tr("%1. Activate to undo.").arg(message));
    adjustSize();
}

void UndoToastView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Theme::GlassBackground {m_reduceTransparency, cornerRadius}.paint(painter, rect(), palette());
}
