// One upload per sensor at a time: the lock is keyed by what names the sensor,
// refuses a second holder at once with who holds it, and ends with its holder.

#include "link/upload_lock.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace korvalix {
namespace {

class UploadLockTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("KORVALIX_LOCK_DIR", scratch.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("KORVALIX_LOCK_DIR"); }
    test::ScratchFolder scratch;
};

TEST_F(UploadLockTest, KeysNameTheSensorNotTheSpelling)
{
    EXPECT_EQ(UploadLockKeyTcp("Sensor-7.Plant", 10001), UploadLockKeyTcp("sensor-7.plant", 10001));
    EXPECT_NE(UploadLockKeyTcp("sensor", 10001), UploadLockKeyTcp("sensor", 10002));
    // A by-id name and the device it points to are one sensor.
    const std::string device = scratch.write("ttyUSB0", "");
    std::filesystem::create_symlink(device, scratch.path() / "usb-FTDI_cable-if00-port0");
    EXPECT_EQ(UploadLockKeySerial((scratch.path() / "usb-FTDI_cable-if00-port0").string()),
              UploadLockKeySerial(device));
    // A very long key still makes a file name the file system takes, and two
    // keys that differ only past the readable part stay apart.
    const std::string longA(400, 'a'), longB = std::string(399, 'a') + "b";
    EXPECT_NE(UploadLock::FileFor(longA), UploadLock::FileFor(longB));
    UploadLock lock;
    EXPECT_TRUE(lock.tryAcquire(longA, "test")) << lock.error();
}

TEST_F(UploadLockTest, SecondHolderIsRefusedAtOnceAndTheFirstIsNamed)
{
    const std::string key = UploadLockKeyTcp("127.0.0.1", 10001);
    UploadLock first, second, other;
    ASSERT_TRUE(first.tryAcquire(key, "korvalix 5.9.0"));
    EXPECT_FALSE(second.tryAcquire(key, "korvalix-cli 5.9.0"));
    EXPECT_EQ(second.holder(), "korvalix 5.9.0 (PID " + std::to_string(::getpid()) + ")");
    EXPECT_TRUE(second.error().empty());
    // Another sensor is not held back.
    EXPECT_TRUE(other.tryAcquire(UploadLockKeyTcp("127.0.0.1", 10002), "korvalix-cli 5.9.0"));
    first.release();
    EXPECT_TRUE(second.tryAcquire(key, "korvalix-cli 5.9.0"));
}

TEST_F(UploadLockTest, TheLockEndsWithItsProcessHoweverItEnds)
{
    const std::string key = UploadLockKeySerial("/dev/ttyUSB0");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        UploadLock held;
        const char answer = held.tryAcquire(key, "korvalix-cli 5.9.0") ? 'y' : 'n';
        (void)::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');
    UploadLock lock;
    EXPECT_FALSE(lock.tryAcquire(key, "korvalix 5.9.0"));
    EXPECT_EQ(lock.holder(), "korvalix-cli 5.9.0 (PID " + std::to_string(child) + ")");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(lock.tryAcquire(key, "korvalix 5.9.0")) << lock.error();
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(UploadLockTest, APlantedLinkOrFolderIsNeverFollowed)
{
    const std::string key = UploadLockKeyTcp("sensor", 1);
    const std::string victim = scratch.write("victim", "keep me");
    std::filesystem::create_symlink(victim, UploadLock::FileFor(key));
    UploadLock lock;
    EXPECT_FALSE(lock.tryAcquire(key, "korvalix-cli 5.9.0"));
    EXPECT_FALSE(lock.error().empty());
    std::ifstream in(victim);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "keep me");

    const std::string folderKey = UploadLockKeyTcp("sensor", 2);
    std::filesystem::create_directory(UploadLock::FileFor(folderKey));
    EXPECT_FALSE(lock.tryAcquire(folderKey, "korvalix-cli 5.9.0"));
    EXPECT_FALSE(lock.error().empty());
}

}  // namespace
}  // namespace korvalix
