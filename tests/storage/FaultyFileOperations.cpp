#include "FaultyFileOperations.h"

void FaultyFileOperations::failCall(Step step, int callNumber)
{
    const std::lock_guard guard(m_mutex);
    m_failingCalls[step].insert(m_calls.value(step) + callNumber);
}

void FaultyFileOperations::failEveryCall(Step step)
{
    const std::lock_guard guard(m_mutex);
    m_failingSteps.insert(step);
}

void FaultyFileOperations::onCall(Step step, int callNumber, std::function<void()> action)
{
    const std::lock_guard guard(m_mutex);
    m_actions[step].insert(m_calls.value(step) + callNumber, std::move(action));
}

int FaultyFileOperations::callCount(Step step) const
{
    const std::lock_guard guard(m_mutex);
    return m_calls.value(step);
}

std::optional<FileError> FaultyFileOperations::nextCall(Step step, const QString &path)
{
    std::function<void()> action;
    bool fails = false;
    {
        const std::lock_guard guard(m_mutex);
        const int call = ++m_calls[step];
        action = m_actions.value(step).value(call);
        fails = m_failingSteps.contains(step) || m_failingCalls.value(step).contains(call);
    }
    if (action)
        action();
    if (fails)
        return FileError{path, QStringLiteral("injected failure")};
    return std::nullopt;
}

std::optional<FileError> FaultyFileOperations::makeFolder(const QString &path)
{
    if (auto failure = nextCall(Step::MakeFolder, path))
        return failure;
    return FileOperations::makeFolder(path);
}

std::variant<QByteArray, FileError> FaultyFileOperations::read(const QString &path)
{
    if (auto failure = nextCall(Step::Read, path))
        return *failure;
    return FileOperations::read(path);
}

std::variant<std::unique_ptr<QFile>, FileError> FaultyFileOperations::openForReading(const QString &path)
{
    if (auto failure = nextCall(Step::Read, path))
        return *failure;
    return FileOperations::openForReading(path);
}

std::optional<FileError> FaultyFileOperations::writeAtomically(const QString &path, const QByteArray &bytes)
{
    if (auto failure = nextCall(Step::Write, path))
        return failure;
    return FileOperations::writeAtomically(path, bytes);
}

std::optional<FileError> FaultyFileOperations::writeContentsAtomically(
    const QString &path, const AtomicFile::Contents &contents)
{
    if (auto failure = nextCall(Step::Write, path))
        return failure;
    return FileOperations::writeContentsAtomically(path, contents);
}

std::optional<FileError> FaultyFileOperations::move(const QString &from, const QString &to)
{
    if (auto failure = nextCall(Step::Move, from))
        return failure;
    return FileOperations::move(from, to);
}

std::optional<FileError> FaultyFileOperations::remove(const QString &path)
{
    if (auto failure = nextCall(Step::Remove, path))
        return failure;
    return FileOperations::remove(path);
}
