#include "Gtk4Editor.h"

#include "testsupport/DesktopSession.h"

namespace TypingMatrix {

void startGtk4Editor(QProcess &process, const QTemporaryDir &profile, const QProcessEnvironment &desktop)
{
    QProcessEnvironment environment = desktop;
    for (const char *folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(folder), profile.filePath(QString::fromLatin1(folder)));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    process.setProcessEnvironment(environment);
    process.start(
        QStringLiteral("gnome-text-editor"), {QStringLiteral("--standalone"), QStringLiteral("--new-window")});
}

Gtk4EditorTarget::Gtk4EditorTarget(const DesktopSession &session, ApplicationServices &services, Typist &typist)
    : CopiedFieldTarget(session, services, typist)
{
    startGtk4Editor(m_process, m_profile, session.environment());
    // A new document's title is the editor's own words: the window is the
    // one its process shows.
    awaitWindowOfProcess(QStringLiteral("gnome-text-editor"));
}

} // namespace TypingMatrix
