#pragma once

#include <QString>

#include <variant>

// A small tmpfs mounted at a folder and then filled up, so that writes fail
// the way they do on a real full disk: after buffering, on flush. Mounting
// needs a privilege the test may not have.
class FullFileSystem
{
public:
    // Mounts a tmpfs of `bytes` at `folder` (made if missing), or says why
    // the mount was refused.
    static std::variant<FullFileSystem, QString> mount(const QString &folder, qint64 bytes);

    FullFileSystem(FullFileSystem &&other) noexcept;
    FullFileSystem &operator=(FullFileSystem &&) = delete;
    ~FullFileSystem();

    // Writes a filler file until no byte is left.
    void fill() const;

private:
    explicit FullFileSystem(QString folder);

    QString m_folder;
};
