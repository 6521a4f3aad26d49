#pragma once

#include "TypingMatrix.h"

#include <QProcess>
#include <QString>
#include <QStringList>

class ApplicationServices;
class DesktopSession;

namespace TypingMatrix {

// Makes the window the active one, as the window manager does on a click.
bool activate(const DesktopSession &session, quint64 window);
// Whether the services see the process as the frontmost application.
bool isFrontmost(ApplicationServices &services, qint64 processId);

// A program started for the whole matrix, typed into through its window.
class ProgramTarget : public Target
{
public:
    ProgramTarget(const DesktopSession &session, ApplicationServices &services, Typist &typist);
    ~ProgramTarget() override;

    QString startFailure() const override;

    // Selects all of the focused field and copies it, as a user does.
    bool copyTheField();

protected:
    void start(const QString &program, const QStringList &arguments, const QString &title);
    // For a process already started: waits for its window, found by the
    // process's id, where its title cannot be told beforehand.
    void awaitWindowOfProcess(const QString &program);
    // Activates the window until the services see it frontmost.
    bool focus();
    // Focuses the window and types the text into it, quickly.
    bool focusAndType(const QString &text);
    // Focuses the field and replaces all its text with the text, typed.
    bool replaceText(const QString &text);
    // The field's text, copied. On a busy machine the application may still
    // be taking in the paste, and the run puts the user's clipboard back once
    // the paste is fetched, which can replace a copy made meanwhile: so it
    // copies again until the text is the expected one or the ceiling passes.
    QString copiedText(const std::function<bool(const QString &)> &isExpected);

    const DesktopSession &m_session;
    ApplicationServices &m_services;
    Typist &m_typist;
    QProcess m_process;
    QString m_name;
    quint64 m_window = 0;

private:
    // Names the target after the program; whether its process runs.
    bool hasStarted(const QString &program);
};

// A program's field whose text is typed over all at once and read by
// copying it.
class CopiedFieldTarget : public ProgramTarget
{
public:
    using ProgramTarget::ProgramTarget;

    bool prepare(const QString &earlierText) override { return replaceText(earlierText); }
    QString finalText(const std::function<bool(const QString &)> &isExpected) override
    {
        return copiedText(isExpected);
    }
};

} // namespace TypingMatrix
