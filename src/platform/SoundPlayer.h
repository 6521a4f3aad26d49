#pragma once

#include <QString>

// Short event sounds, played without waiting. The desktop's switch for event
// sounds is honoured; a sound the player does not have plays nothing.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;

    // The application's own sounds: "tink", "pop", "morse".
    virtual void play(const QString &name) = 0;
};
