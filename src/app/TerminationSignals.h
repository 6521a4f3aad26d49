#pragma once

#include <QObject>

class SideThreadReadWatch;

// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the application,
// so that the shutdown flush runs: the handler only writes to a pipe, which
// is watched off the main loop (it turns for every key) and read on the main
// thread.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received();

private:
    SideThreadReadWatch *m_watch = nullptr;
};
