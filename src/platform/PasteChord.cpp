#include "platform/PasteChord.h"

QString PasteChord::name() const
{
    return modifier == SyntheticKey::shift ? QStringLiteral("Shift+Insert") : QStringLiteral("Ctrl+V");
}

PasteChord PasteChord::of(const std::optional<RunningApplication> &application)
{
    if (!application || !application->isTerminalEmulator)
        return {};
    return {
        SyntheticKey::shift, SyntheticKey::insert, {Pasteboard::Selection::clipboard, Pasteboard::Selection::primary}};
}

PasteChord PasteChord::ofFrontmost(const Workspace *workspace)
{
    return workspace ? of(workspace->frontmostApplication()) : PasteChord {};
}
