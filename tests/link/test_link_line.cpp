// The line misbehaving under the link: a device or server that never stops
// sending, a serial device that goes away mid-exchange, a port the user may
// not open.

#include "link/link_errors.h"
#include "tests/link/link_rig.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

namespace korvalix::test {
namespace {

// Resident memory of this process in kB, 0 when unknown.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

class Flood : public ::testing::TestWithParam<Transport> {};

// A line that keeps sending as fast as it can for 10 s, while the link is
// idle and while it exchanges: resident memory grows by less than 10 MB, and
// every exchange still ends. The loop stops as soon as the bound is broken,
// so an unbounded link fails without eating the machine.
TEST_P(Flood, MemoryStaysFlat)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory resident in its quarantine, so resident size says "
                    "nothing about the link here; the normal build measures it";
#endif
    constexpr long kLimitKb = 10 * 1024;
    LinkRig rig;
    ASSERT_TRUE(rig.open(GetParam(), {"--flood"}));
    pumpUntil([] { return false; }, 300);  // the flood is under way
    const long start = residentKb();
    ASSERT_GT(start, 0) << "no VmRSS in /proc/self/status";
    long peak = start;
    const auto overLimit = [&] {
        peak = std::max(peak, residentKb());
        return peak - start >= kLimitKb;
    };

    const QDeadlineTimer flood(10000);
    int exchanges = 0;
    while (!flood.hasExpired() && !overLimit()) {
        pumpUntil(overLimit, 500);  // bytes nobody waits for
        rig.link.RequestFirmwareString();
        ++exchanges;
        EXPECT_FALSE(rig.link.busy());
    }
    EXPECT_LT(peak - start, kLimitKb) << "resident memory grew from " << start << " kB to " << peak << " kB after "
                                      << exchanges << " exchanges";
    EXPECT_GT(exchanges, 5);
    EXPECT_LE(rig.link.ex.RxCount, std::int32_t(kFrameBufferSize));
}

INSTANTIATE_TEST_SUITE_P(Link, Flood, ::testing::Values(Transport::Tcp, Transport::Pty),
                         [](const auto& info) { return transportName(info.param); });

// The device goes away while the exchange waits (the simulator holding the
// pseudo-terminal is killed): the exchange fails with one TIMEOUT display and
// the dead port is closed, since it would be signalled readable for ever. A
// device that comes back is opened again as usual.
TEST(LinkSerial, LineLostMidExchange)
{
    LinkRig rig;
    ASSERT_TRUE(rig.open(Transport::Pty, {"--fault", "no-reply"}));
    QTimer::singleShot(50, [&] { rig.sim.stop(); });
    EXPECT_EQ(rig.link.RequestFirmwareString(), -1);
    EXPECT_EQ(rig.displays, 1);
    EXPECT_GT(rig.link.ex.ComStatus, 0) << "the port's fault is the exchange's status";
    EXPECT_FALSE(rig.link.busy());
    EXPECT_TRUE(pumpUntil([&] { return !rig.link.serialOpen(); }, 2000)) << "the dead port stays open";
    EXPECT_EQ(rig.displays, 1);

    SimProcess again;
    ASSERT_TRUE(again.start({}, false, true)) << again.error().toStdString();
    rig.link.settings.ComPort = std::uint16_t(again.comPort());
    rig.link.InitRS232();
    ASSERT_EQ(rig.link.conn.OpenResult, 0) << rig.link.conn.LastErrorText;
    EXPECT_EQ(rig.link.RequestFirmwareString(), 1);
    EXPECT_EQ(rig.displays, 1);
}

// Runs `check` in a child process without root's privileges; its text comes
// back. nullopt when privileges cannot be dropped here.
std::optional<std::string> runUnprivileged(const std::function<std::string()>& check)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::string("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0) {
            const gid_t nogroup = 65534;
            const uid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0 || ::geteuid() == 0)
                ::_exit(77);
        }
        const std::string text = check();
        const ssize_t written = ::write(fds[1], text.data(), text.size());
        ::_exit(written == ssize_t(text.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child ended abnormally: " + text;
    return text;
}

// A serial device this user may not read (the pseudo-terminal made unreadable,
// tried without root's privileges): the open fails with its text, the
// permission hint and one TIMEOUT display.
TEST(LinkSerial, UnreadablePortIsRefused)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start({}, false, true)) << sim.error().toStdString();
    ASSERT_EQ(::chmod(sim.ptyPath().toLocal8Bit().constData(), S_IWUSR), 0) << "chmod " << sim.ptyPath().toStdString();
    const std::uint16_t com = std::uint16_t(sim.comPort());

    const auto report = runUnprivileged([com] {
        SensorLink link;
        int displays = 0;
        link.timeoutDisplay = [&] { ++displays; };
        link.settings.ComPort = com;
        link.InitRS232();
        std::string mismatches;
        if (link.conn.OpenResult != kSerialCannotOpenPort)
            mismatches += "OpenResult " + std::to_string(link.conn.OpenResult) + "; ";
        if (link.conn.LastErrorText != SerialOpenErrorText(kSerialCannotOpenPort))
            mismatches += "text \"" + link.conn.LastErrorText + "\"; ";
        if (link.lastFault() != LinkFault::SerialPermission)
            mismatches += "fault " + std::to_string(int(link.lastFault())) + "; ";
        if (displays != 1)
            mismatches += "displays " + std::to_string(displays) + "; ";
        if (link.serialOpen())
            mismatches += "port open; ";
        return mismatches;
    });
    if (!report)
        GTEST_SKIP() << "running as root and unable to drop to uid 65534, so the unreadable port would open";
    EXPECT_EQ(*report, "");
}

// A port this user may open but another program holds (here: another link
// of this very process): said so, without the dialout advice that would not
// help, for root as for anyone else.
TEST(LinkSerial, PortHeldByAnotherProgramGetsNoDialoutAdvice)
{
    LinkRig holder;
    ASSERT_TRUE(holder.open(Transport::Pty));
    SensorLink second;
    int displays = 0;
    second.timeoutDisplay = [&] { ++displays; };
    second.settings.ComPort = std::uint16_t(holder.sim.comPort());
    second.InitRS232();
    ASSERT_EQ(second.conn.OpenResult, kSerialCannotOpenPort) << second.conn.LastErrorText;
    EXPECT_EQ(second.lastFault(), LinkFault::SerialInUse);
    EXPECT_EQ(displays, 1);
    const std::string text = second.LinkErrorMessage();
    EXPECT_NE(text.find("another program holds it"), std::string::npos) << text;
    EXPECT_EQ(text.find("dialout"), std::string::npos) << text;
    EXPECT_EQ(LinkFaultHint(LinkFault::SerialInUse).find("dialout"), std::string::npos);
    EXPECT_NE(LinkFaultHint(LinkFault::SerialPermission).find("dialout"), std::string::npos);
    // The holder's line still works.
    EXPECT_EQ(holder.link.RequestFirmwareString(), 1);
}

}  // namespace
}  // namespace korvalix::test
