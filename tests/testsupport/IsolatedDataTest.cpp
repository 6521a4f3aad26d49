#include "testsupport/IsolatedDataTest.h"

#include "base/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

IsolatedDataTest::~IsolatedDataTest()
{
    UserDefaults::shared().sync();
}

void IsolatedDataTest::SetUp()
{
    ASSERT_TRUE(m_folder.isValid());
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    m_previousDataDir = qgetenv("VERBATIX_DATA_DIR");
    qputenv("VERBATIX_DATA_DIR", dataFolder().toUtf8());
    UserDefaults::setSharedFilePath(defaultsFile());
}

void IsolatedDataTest::TearDown()
{
    if (m_previousDataDir.isEmpty())
        qunsetenv("VERBATIX_DATA_DIR");
    else
        qputenv("VERBATIX_DATA_DIR", m_previousDataDir);
}

QByteArray IsolatedDataTest::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

void IsolatedDataTest::writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}
