#include "ui/library/Transitions.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QWidget>

namespace {
const QString animationName = QStringLiteral("transition");
} // namespace

void Transitions::run(QObject *owner, std::chrono::milliseconds duration, bool reduceMotion,
    std::function<void(qreal)> step, std::function<void()> done)
{
    if (auto *running = owner->findChild<QVariantAnimation *>(animationName, Qt::FindDirectChildrenOnly)) {
        running->stop();
        delete running;
    }
    if (reduceMotion) {
        step(1);
        if (done)
            done();
        return;
    }
    auto *animation = new QVariantAnimation(owner);
    animation->setObjectName(animationName);
    animation->setDuration(int(duration.count()));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
        [step](const QVariant &progress) { step(progress.toReal()); });
    QObject::connect(animation, &QVariantAnimation::finished, owner, [animation, done = std::move(done)] {
        animation->deleteLater();
        if (done)
            done();
    });
    step(0);
    animation->start();
}

void Transitions::setOpacity(QWidget *widget, qreal opacity)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (opacity >= 1) {
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}
