#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

// Hands the future's result to `done` on the context's thread, unless the
// context has been destroyed by then: the watcher is the context's child and
// goes with it, so a closed view is never touched by a late result.
template <typename Result, typename Done> void whenFinished(QObject *context, QFuture<Result> future, Done done)
{
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        done(watcher->future().takeResult());
    });
    watcher->setFuture(std::move(future));
}

// Runs `work` on the shared thread pool and hands its result over as
// whenFinished() does. `work` must hold copies only.
template <typename Work, typename Done> void runInBackground(QObject *context, Work work, Done done)
{
    whenFinished(context, QtConcurrent::run(std::move(work)), std::move(done));
}
