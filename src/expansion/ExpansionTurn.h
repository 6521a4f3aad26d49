#pragma once

#include <QObject>

// A typed expansion's place in line behind the one under way: given once,
// when the expansions before it have ended. One object per wait, so that a
// waiter is woken exactly once.
class ExpansionTurn final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void give() { emit given(); }

signals:
    void given();
};
