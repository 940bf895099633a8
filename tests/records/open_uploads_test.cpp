// The bookkeeping of uploads whose STARTED record has no outcome yet: bounded
// whatever a journal holds, indifferent to the order records come in, and
// RUNNING only while the process a record names holds the sensor's lock.

#include "core/upload_lock_file.h"
#include "records/open_uploads.h"
#include "tests/support/scratch_folder.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace korvalix {
namespace {

QJsonObject Started(const QString& id, int model = 200)
{
    return {{"id", id}, {"outcome", "STARTED"}, {"model", QJsonObject{{"code", model}}}};
}

QJsonObject OutcomeOf(const QString& started)
{
    return {{"outcome", "SUCCESS"}, {"started", started}};
}

TEST(OpenUploads, KeepsAtMostItsBoundTheOldestGivenUpFirst)
{
    const QString longId(100000, 'x');  // ids as long as a hostile journal makes them
    OpenUploads open(8);
    std::vector<std::int64_t> dropped;
    for (int i = 0; i < 20; ++i)
        open.add(Started(longId + QString::number(i)), i, [&](const OpenUpload& u) { dropped.push_back(u.line); });
    EXPECT_EQ(open.size(), 8u);
    EXPECT_EQ(open.dropped(), 12u);
    ASSERT_EQ(dropped.size(), 12u);
    EXPECT_EQ(dropped.front(), 0);
    EXPECT_EQ(dropped.back(), 11);
    EXPECT_EQ(open.find((longId + "11").toStdString()), nullptr);
    ASSERT_NE(open.find((longId + "12").toStdString()), nullptr);
    EXPECT_EQ(open.find((longId + "12").toStdString())->line, 12);

    open.add(OutcomeOf(longId + "15"));
    EXPECT_EQ(open.size(), 7u);
    EXPECT_EQ(open.find((longId + "15").toStdString()), nullptr);
    // Outcomes that name nothing open are kept as bounded.
    for (int i = 0; i < 100; ++i)
        open.add(OutcomeOf(longId + "-never-" + QString::number(i)));
    EXPECT_EQ(open.earlyOutcomes(), 8u);
    EXPECT_EQ(open.size(), 7u);
    std::vector<std::int64_t> lines;
    open.forEachOpen([&](const OpenUpload& u) { lines.push_back(u.line); });
    EXPECT_EQ(lines, (std::vector<std::int64_t>{12, 13, 14, 16, 17, 18, 19}));
}

TEST(OpenUploads, AnOutcomeBeforeItsStartedRecordClosesItWhenItComes)
{
    // The plant database hands records back in no particular order.
    OpenUploads open;
    open.add(OutcomeOf("b"));
    open.add(Started("a", 200), 1);
    open.add(Started("b", 400), 2);
    EXPECT_EQ(open.size(), 1u);
    ASSERT_NE(open.find("a"), nullptr);
    EXPECT_EQ(open.find("a")->model, 200);
    EXPECT_EQ(open.find("b"), nullptr);
    EXPECT_EQ(open.earlyOutcomes(), 0u);
    // An id given twice is one upload: the later record counts.
    open.add(Started("a", 200), 3);
    EXPECT_EQ(open.size(), 1u);
    EXPECT_EQ(open.find("a")->line, 3);
}

class UploadRunning : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("KORVALIX_LOCK_DIR", scratch.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("KORVALIX_LOCK_DIR"); }
    test::ScratchFolder scratch;
};

TEST_F(UploadRunning, OnlyWhileTheProcessARecordNamesHoldsItsLock)
{
    const std::string key = "tcp:127.0.0.1:10001";
    const long pid = ::getpid();
    const std::string holder = UploadLockHolderText("korvalix-cli 5.9.0", pid) + "\n";
    const int fd = ::open(UploadLockFile(key).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, holder.data(), holder.size()), static_cast<ssize_t>(holder.size()));
    const auto record = [&](const QJsonValue& lockKey, const QJsonValue& lockPid, const QJsonValue& boot) {
        QJsonObject o = Started("a");
        o["lock_key"] = lockKey;
        o["lock_pid"] = lockPid;
        if (!boot.isUndefined())
            o["boot_id"] = boot;
        return o;
    };
    const QString ourKey = QString::fromStdString(key);
    const QString ourBoot = QString::fromStdString(ThisBootId());
    EXPECT_FALSE(UploadStillRunning(record(ourKey, double(pid), ourBoot)));  // nobody holds the lock yet

    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const struct {
        const char* what;
        QJsonObject started;
        bool running;
    } cases[] = {
        {"the holder", record(ourKey, double(pid), ourBoot), true},
        {"no boot id recorded", record(ourKey, double(pid), QJsonValue::Undefined), true},
        {"another process", record(ourKey, double(pid + 1), ourBoot), false},
        {"another boot", record(ourKey, double(pid), "00000000-0000-0000-0000-000000000000"), false},
        {"another sensor", record("tcp:127.0.0.1:10002", double(pid), ourBoot), false},
        {"a PID as text", record(ourKey, QString::number(pid), ourBoot), false},
        {"a fractional PID", record(ourKey, pid + 0.5, ourBoot), false},
        {"no lock named", Started("a"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UploadStillRunning(c.started), c.running) << c.what;

    // What the bookkeeping keeps is what was true when the record was read.
    OpenUploads open;
    open.add(cases[0].started, 1);
    ASSERT_NE(open.find("a"), nullptr);
    EXPECT_TRUE(open.find("a")->running());
    ::close(fd);
    EXPECT_FALSE(UploadStillRunning(cases[0].started));
}

}  // namespace
}  // namespace korvalix
