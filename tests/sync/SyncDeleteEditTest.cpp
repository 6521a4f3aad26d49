#include "DeleteEditScenario.h"
#include "SyncDevice.h"

#include "testsupport/IsolatedDataTest.h"
#include "testsupport/SnippetFixtures.h"

#include <QDir>

namespace {

using SnippetFixtures::fixedTime;

// The edit and deletion cases (DeleteEditScenario.h) on the in-memory
// server, where a save can be interleaved with another machine's cycle.
class SyncDeleteEditTest : public IsolatedDataTest
{
protected:
    void TearDown() override
    {
        devices.clear();
        IsolatedDataTest::TearDown();
    }

    SyncDevice &startedDevice()
    {
        const QString folder = dataPath(QString::number(devices.size()));
        QDir().mkpath(folder);
        devices.push_back(std::make_unique<SyncDevice>(server, folder));
        SyncDevice &device = *devices.back();
        device.clock = [this] { return time; };
        device.start();
        device.waitForLoad();
        return device;
    }

    FakeCloudServer server;
    QDateTime time = fixedTime(0);
    std::vector<std::unique_ptr<SyncDevice>> devices;
};

TEST_F(SyncDeleteEditTest, TheLaterChangeWinsAndTheEditsTextIsKeptEverywhere)
{
    SyncDevice &editor = startedDevice();
    SyncDevice &deleter = startedDevice();
    for (const DeleteEditCase &c : DeleteEditCase::all(true)) {
        playDeleteEdit(c,
            {editor, deleter, time, [](SyncDevice &device) { device.sync(); },
                [](SyncDevice &device, std::function<void()> change) { beforeFirstSave(device, std::move(change)); }});
        for (SyncDevice *device : {&editor, &deleter})
            device->database.whileInFlight = nullptr;
    }
}

} // namespace
