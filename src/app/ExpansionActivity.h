#pragma once

#include <QObject>

// Whether an expansion is under way, for what must not start during one;
// every change is told, so that a waiter needs no timer.
class ExpansionActivity : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isUnderway() const = 0;

signals:
    // Emitted when isUnderway() may have changed.
    void underwayChanged();
};
