#include "ImportFixtures.h"

#include "transfer/ImportFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 limit = 4096;

QByteArray text(qint64 size)
{
    QByteArray bytes(size, 'x');
    for (qint64 index = 0; index < size; index += 100)
        bytes[index] = char('0' + index / 100 % 10);
    return bytes;
}

} // namespace

// A file is read whole in room of its own size; a pipe, whose size is not
// known before, is read on until it ends, and refused once it passes the
// limit.
TEST(ImportFileTest, ReadsAFileOrAPipeWholeUpToTheLimit)
{
    const struct
    {
        const char *name;
        bool pipe;
        qint64 size;
        bool refused;
    } cases[] = {
        {"an empty file", false, 0, false},
        {"a file under the limit", false, 3'000, false},
        {"a file at the limit", false, limit, false},
        {"a pipe under the limit", true, 3'000, false},
        {"a pipe at the limit", true, limit, false},
        {"a pipe past the limit", true, limit + 1'000, true},
    };
    QTemporaryDir folder;
    for (const auto &[name, pipe, size, refused] : cases) {
        SCOPED_TRACE(name);
        const QString path = folder.filePath(QString::fromLatin1(name));
        const QByteArray written = text(size);
        std::thread writer;
        if (pipe) {
            ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            writer = std::thread([&] {
                QFile end(path);
                if (end.open(QIODevice::WriteOnly))
                    end.write(written);
            });
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(written);
        }
        const QString failure = importFailure([&] {
            const QByteArray read = ImportFile::read(path, limit);
            EXPECT_EQ(read, written);
            if (!pipe)
                EXPECT_LE(read.capacity(), size + 64) << "room for the file, not for the limit";
        });
        if (writer.joinable())
            writer.join();
        EXPECT_EQ(failure,
            refused ? u"Parse error: '"_s + QString::fromLatin1(name) + u"' is larger than 0 MB, too large to import."_s
                    : u"(no error)"_s);
    }
}
