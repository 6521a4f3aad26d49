#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A test case with its own empty data folder (VERBATIX_DATA_DIR) and its own
// user-defaults file, so no test sees another's files or the user's.
class IsolatedDataTest : public ::testing::Test
{
protected:
    // Writes still under way go to the file before its folder goes: a write
    // after the removal would make the folder again, left behind in /tmp.
    ~IsolatedDataTest() override;

    void SetUp() override;
    void TearDown() override;

    QString dataFolder() const { return m_folder.path() + QStringLiteral("/data"); }
    QString defaultsFile() const { return m_folder.path() + QStringLiteral("/defaults.conf"); }
    // A path inside the data folder.
    QString dataPath(const QString &relative) const { return dataFolder() + u'/' + relative; }

    static QByteArray readFile(const QString &path);
    static void writeFile(const QString &path, const QByteArray &bytes);

private:
    QTemporaryDir m_folder;
    QByteArray m_previousDataDir;
};
