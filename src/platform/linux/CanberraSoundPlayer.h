#pragma once

#include "platform/SoundPlayer.h"

#include <QDir>

#include <memory>

struct ca_context;

// Plays the application's own sound files ("<name>.wav" in one folder)
// through libcanberra, which hands them to the desktop's sound server. With no
// server to play on, sounds are silent and that is logged once.
class CanberraSoundPlayer final : public SoundPlayer
{
public:
    explicit CanberraSoundPlayer(QDir soundsFolder);
    ~CanberraSoundPlayer() override;

    void play(const QString &name) override;

private:
    void reportUnavailable(int error);

    QDir m_soundsFolder;
    ca_context *m_context = nullptr;
    bool m_unavailableReported = false;
};
