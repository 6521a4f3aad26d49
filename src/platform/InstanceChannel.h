#pragma once

#include <QObject>
#include <QStringList>

// The line between the one running instance and later starts: a later start
// hands its arguments to the running instance and ends.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // The arguments of one later start, in the order it was given them
    // (empty for a plain start, which asks to be shown).
    void argumentsReceived(const QStringList &arguments);
};
