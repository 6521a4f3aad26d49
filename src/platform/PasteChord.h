#pragma once

#include "platform/KeySynthesizer.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

#include <QList>
#include <QString>

#include <optional>

// How an application pastes: Ctrl+V from the clipboard, except in terminal
// emulators, where Ctrl+V types a control character. There it is
// Shift+Insert, which some terminals read from the primary selection, so the
// content goes on both selections.
struct PasteChord
{
    SyntheticKey modifier = SyntheticKey::control;
    SyntheticKey key = SyntheticKey::v;
    QList<Pasteboard::Selection> selections {Pasteboard::Selection::clipboard};

    // The chord as Linux desktops name keys: "Ctrl+V", "Shift+Insert".
    QString name() const;

    // No application counts as no terminal.
    static PasteChord of(const std::optional<RunningApplication> &application);
    static PasteChord ofFrontmost(const Workspace *workspace);
};
