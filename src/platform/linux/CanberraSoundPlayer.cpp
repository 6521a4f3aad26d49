#include "platform/linux/CanberraSoundPlayer.h"

#include "base/Logging.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

#include <canberra.h>

namespace {
VERBATIX_LOGGING_CATEGORY(lcSound, "SoundPlayer")
} // namespace

CanberraSoundPlayer::CanberraSoundPlayer(QDir soundsFolder)
    : m_soundsFolder(std::move(soundsFolder))
{
    if (const int error = ca_context_create(&m_context); error != CA_SUCCESS) {
        m_context = nullptr;
        reportUnavailable(error);
        return;
    }
    ca_context_change_props(
        m_context, CA_PROP_APPLICATION_NAME, "Verbatix", CA_PROP_APPLICATION_ID, "com.corvenhale.Verbatix", nullptr);
}

CanberraSoundPlayer::~CanberraSoundPlayer()
{
    if (m_context)
        ca_context_destroy(m_context);
}

void CanberraSoundPlayer::play(const QString &name)
{
    if (!m_context)
        return;
    const QString path = m_soundsFolder.filePath(name + QStringLiteral(".wav"));
    if (!QFileInfo::exists(path))
        return;
    const int error = ca_context_play(m_context, 0, CA_PROP_MEDIA_FILENAME, QFile::encodeName(path).constData(),
        CA_PROP_EVENT_DESCRIPTION, "Snippet expanded", CA_PROP_MEDIA_ROLE, "event", nullptr);
    // The desktop's switch for event sounds gives "disabled": that is the user's choice, not a fault.
    if (error != CA_SUCCESS && error != CA_ERROR_DISABLED)
        reportUnavailable(error);
}

void CanberraSoundPlayer::reportUnavailable(int error)
{
    if (std::exchange(m_unavailableReported, true))
        return;
    qCWarning(lcSound) << "event sounds are silent:" << ca_strerror(error);
}
