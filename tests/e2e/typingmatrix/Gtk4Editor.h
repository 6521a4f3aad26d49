#pragma once

#include "ProgramTarget.h"

#include <QProcess>
#include <QTemporaryDir>

namespace TypingMatrix {

// Starts GNOME Text Editor, a GTK 4 application, with one new window, in a
// process of its own and a fresh profile in `profile`, so that no draft or
// session of an earlier run comes back.
void startGtk4Editor(QProcess &process, const QTemporaryDir &profile, const QProcessEnvironment &desktop);

// The new document of a GNOME Text Editor of the target's own.
class Gtk4EditorTarget final : public CopiedFieldTarget
{
public:
    Gtk4EditorTarget(const DesktopSession &session, ApplicationServices &services, Typist &typist);

    QString name() const override { return nameOf(TargetKind::Gtk4Editor); }
    bool isMultiLine() const override { return true; }
    QString earlierText() const override { return QStringLiteral("a line before\nand then "); }

private:
    QTemporaryDir m_profile;
};

} // namespace TypingMatrix
