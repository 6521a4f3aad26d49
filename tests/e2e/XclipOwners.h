#pragma once

#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

// Other clients owning the test desktop's clipboard: each xclip serves its
// bytes in one format until a later one takes over or the owners go.
class XclipOwners
{
public:
    explicit XclipOwners(const DesktopSession &session)
        : m_session(session)
    { }

    ~XclipOwners()
    {
        for (const auto &xclip : m_owners) {
            xclip->kill();
            xclip->waitForFinished(5000);
        }
    }

    XclipOwners(const XclipOwners &) = delete;
    XclipOwners &operator=(const XclipOwners &) = delete;

    // Whether the clipboard offers the bytes in `format` in time.
    bool own(const QByteArray &bytes, const QString &format)
    {
        auto &xclip = m_owners.emplace_back(std::make_unique<QProcess>());
        xclip->setProcessEnvironment(m_session.environment());
        xclip->start(QStringLiteral("xclip"),
            {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                format});
        xclip->write(bytes);
        xclip->closeWriteChannel();
        return waitUntil([&] {
            return m_session
                .run(QStringLiteral("sh"),
                    {QStringLiteral("-c"),
                        QStringLiteral("xclip -o -selection clipboard -t TARGETS | grep -qx ") + format})
                .isEmpty();
        });
    }

private:
    const DesktopSession &m_session;
    std::vector<std::unique_ptr<QProcess>> m_owners;
};
