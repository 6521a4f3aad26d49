#pragma once

#include "storage/FileOperations.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <mutex>

// The real file system, except that chosen calls of one kind of step fail
// with a recognisable error. Calls are counted per kind of step; a call
// number counts from 1 for the next call after the choice is made.
class FaultyFileOperations final : public FileOperations
{
public:
    enum class Step { MakeFolder, Read, Write, Move, Remove };

    void failCall(Step step, int callNumber);
    void failEveryCall(Step step);
    // Runs `action` inside the chosen call, before the step itself, on the
    // calling thread: a view of the caller's state at that moment.
    void onCall(Step step, int callNumber, std::function<void()> action);
    int callCount(Step step) const;

    std::optional<FileError> makeFolder(const QString &path) override;
    std::variant<QByteArray, FileError> read(const QString &path) override;
    // Counts as a read.
    std::variant<std::unique_ptr<QFile>, FileError> openForReading(const QString &path) override;
    std::optional<FileError> writeAtomically(const QString &path, const QByteArray &bytes) override;
    // Counts as a write.
    std::optional<FileError> writeContentsAtomically(
        const QString &path, const AtomicFile::Contents &contents) override;
    std::optional<FileError> move(const QString &from, const QString &to) override;
    std::optional<FileError> remove(const QString &path) override;

private:
    // The error to report when this call is to fail.
    std::optional<FileError> nextCall(Step step, const QString &path);

    mutable std::mutex m_mutex;
    QHash<Step, int> m_calls;
    QHash<Step, QSet<int>> m_failingCalls;
    QSet<Step> m_failingSteps;
    QHash<Step, QHash<int, std::function<void()>>> m_actions;
};
