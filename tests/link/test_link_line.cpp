// The line misbehaving under the link: a device or server that never stops
// sending, a serial device that goes away mid-exchange, a port the user may
// not open.

#include "link/link_errors.h"
#include "link/serial_transport.h"
#include "link/tcp_transport.h"
#include "tests/link/link_rig.h"
#include "tests/link/sensor_link_probe.h"

#include "link/com_ports.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>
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
        (void)rig.link.identify();
        ++exchanges;
        EXPECT_FALSE(rig.link.busy());
    }
    EXPECT_LT(peak - start, kLimitKb) << "resident memory grew from " << start << " kB to " << peak << " kB after "
                                      << exchanges << " exchanges";
    EXPECT_GT(exchanges, 5);
    EXPECT_LE(SensorLinkProbe::frames(rig.link).RxCount, std::int32_t(kFrameBufferSize));
}

// While no exchange waits, a line that never stops sending is not read on and
// on: the link holds at most one frame of it and is woken a handful of times,
// not once per frame; the line's flow control holds the sender back. Every
// exchange reads the line again.
TEST_P(Flood, IdleLineIsNotReadOnAndOn)
{
    SimProcess sim;
    const bool tcp = GetParam() == Transport::Tcp;
    ASSERT_TRUE(sim.start({"--flood"}, tcp, !tcp)) << sim.error().toStdString();
    SensorLink link;
    TcpTransport tcpLine;
    SerialTransport serialLine;
    korvalix::Transport* line = tcp ? static_cast<korvalix::Transport*>(&tcpLine) : &serialLine;
    if (tcp) {
        tcpLine.connectToHost(QStringLiteral("127.0.0.1"), quint16(sim.tcpPort()));
        ASSERT_TRUE(pumpUntil([&] { return tcpLine.isOpen(); }, 3000));
    } else {
        ASSERT_EQ(serialLine.open(sim.ptyPath(), 9600), QSerialPort::NoError);
    }
    link.useTransport(line);
    int wakeups = 0;
    QObject::connect(line, &korvalix::Transport::bytesArrived, [&] { ++wakeups; });
    // Each exchange reads the line again: it meets the flood's bytes (a bad
    // reply) instead of waiting out its time limit on a line not read. After
    // it, the line is idle and held.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(link.identify().ok());
        EXPECT_EQ(link.lastFault(), LinkFault::BadReply);
        EXPECT_FALSE(link.busy());
        wakeups = 0;
        pumpUntil([] { return false; }, 1000);
        EXPECT_LT(wakeups, 50);
        EXPECT_LE(line->bytesAvailable(), qint64(kFrameBufferSize));
    }
    link.useTransport(nullptr);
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
    EXPECT_FALSE(rig.link.identify().ok());
    EXPECT_EQ(rig.displays, 1);
    EXPECT_GT(SensorLinkProbe::frames(rig.link).ComStatus, 0) << "the port's fault is the exchange's status";
    EXPECT_FALSE(rig.link.busy());
    EXPECT_TRUE(pumpUntil([&] { return !rig.link.serialOpen(); }, 2000)) << "the dead port stays open";
    EXPECT_EQ(rig.displays, 1);

    SimProcess again;
    ASSERT_TRUE(again.start({}, false, true)) << again.error().toStdString();
    ConnectionSettings settings = rig.link.settings();
    settings.ComPort = std::uint16_t(again.comPort());
    rig.link.configure(settings);
    const Status opened = rig.link.open();
    ASSERT_EQ(rig.link.connection().OpenResult, 0) << opened.reason();
    EXPECT_TRUE(rig.link.identify().ok());
    EXPECT_EQ(rig.displays, 1);
}

// An adapter unplugged while idle and plugged in again (the simulator holding
// the pseudo-terminal stopped, and another one started on the same device):
// while it is away the next exchange says so at once; once it is back the next
// exchange opens it again by itself, without a new connection attempt.
TEST(LinkSerial, ReplugReopensOnTheNextExchange)
{
    LinkRig rig;
    ASSERT_TRUE(rig.open(Transport::Pty));
    ASSERT_TRUE(rig.link.identify().ok());
    const int com = rig.sim.comPort();

    rig.sim.stop();
    ASSERT_TRUE(pumpUntil([&] { return !rig.link.serialOpen(); }, 3000)) << "the unplugged port stays open";
    EXPECT_EQ(rig.displays, 0) << "nothing was waiting for the line";
    if (!QFileInfo::exists(QStringLiteral("/dev/pts/%1").arg(com - 300))) {
        EXPECT_FALSE(rig.link.identify().ok());
        EXPECT_EQ(rig.link.lastFault(), LinkFault::SerialMissing);
        EXPECT_EQ(rig.displays, 1);
        EXPECT_FALSE(rig.link.busy());
    }

    // The next free pseudo-terminal is the lowest one: a new simulator gets
    // the same device unless another program took it meanwhile.
    std::vector<std::unique_ptr<SimProcess>> sims;
    bool back = false;
    for (int attempt = 0; attempt < 4 && !back; ++attempt) {
        sims.push_back(std::make_unique<SimProcess>());
        ASSERT_TRUE(sims.back()->start({"--firmware", "LUMAVEX1 V9"}, false, true))
            << sims.back()->error().toStdString();
        back = sims.back()->comPort() == com;
    }
    if (!back)
        GTEST_SKIP() << "another program holds " << ComPortDevice(com).toStdString() << " now";
    const int displays = rig.displays;
    EXPECT_TRUE(rig.link.identify().ok()) << rig.link.LinkErrorMessage();
    EXPECT_EQ(rig.link.firmware(), "LUMAVEX1 V9");
    EXPECT_TRUE(rig.link.serialOpen());
    EXPECT_EQ(rig.displays, displays);
}

// A port another program holds, for a user who may open it (root, or a member
// of its group): the advice is to close that program, not to join dialout.
TEST(LinkSerial, PortHeldByAnotherProgramSaysSo)
{
    LinkRig holder;
    ASSERT_TRUE(holder.open(Transport::Pty));
    SensorLink link;
    int displays = 0;
    link.timeoutDisplay = [&] { ++displays; };
    ConnectionSettings settings;
    settings.ComPort = std::uint16_t(holder.sim.comPort());
    link.configure(settings);
    EXPECT_EQ(link.open().failure(), Failure::LinkFailed);
    EXPECT_EQ(link.connection().OpenResult, kSerialCannotOpenPort);
    EXPECT_EQ(link.lastFault(), LinkFault::SerialBusy);
    EXPECT_EQ(link.LinkErrorMessage().find("dialout"), std::string::npos) << link.LinkErrorMessage();
    EXPECT_NE(link.LinkErrorMessage().find("another program holds it"), std::string::npos) << link.LinkErrorMessage();
    EXPECT_NE(LinkFaultHint(LinkFault::SerialPermission).find("dialout"), std::string::npos);
    EXPECT_EQ(displays, 1);
    EXPECT_FALSE(link.serialOpen());
    // The holder's line still works.
    EXPECT_TRUE(holder.link.identify().ok());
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
        ConnectionSettings settings;
        settings.ComPort = com;
        link.configure(settings);
        (void)link.open();
        std::string mismatches;
        if (link.connection().OpenResult != kSerialCannotOpenPort)
            mismatches += "OpenResult " + std::to_string(link.connection().OpenResult) + "; ";
        if (link.connection().LastErrorText != SerialOpenErrorText(kSerialCannotOpenPort))
            mismatches += "text \"" + link.connection().LastErrorText + "\"; ";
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

}  // namespace
}  // namespace korvalix::test
