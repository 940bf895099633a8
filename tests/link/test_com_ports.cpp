/*
 * Checks the mapping between COM numbers and Linux serial devices, the parsing of port text a user
 * types, and SensorLink's port-text, baud-rate and error-text tables. The listing test starts a
 * SimProcess on a pseudo-terminal. It also forks a child that makes a second pseudo-terminal its
 * controlling terminal, then checks that only the simulator's one is listed as a port.
 */
#include "link/com_ports.h"
#include "link/link_errors.h"
#include "link/sensor_link.h"
#include "tests/link/sim_process.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvalix {
namespace {

TEST(LinkComPorts, NumbersMapToDevicesAndBack)
{
    // Each block of 100 numbers is one device family counted from 0: 1–99 map to ttyS (number
    // minus 1), 100–199 to ttyUSB, 200–299 to ttyACM and 300–399 to pts. So 312 gives /dev/pts/12,
    // and /dev/pts/12 gives 312 back.
    const std::pair<int, const char*> cases[] = {
        {1, "/dev/ttyS0"},      {99, "/dev/ttyS98"},   {100, "/dev/ttyUSB0"},
        {199, "/dev/ttyUSB99"}, {200, "/dev/ttyACM0"}, {299, "/dev/ttyACM99"},
        {300, "/dev/pts/0"},    {312, "/dev/pts/12"},  {399, "/dev/pts/99"},
    };
    for (const auto& [number, device] : cases) {
        EXPECT_EQ(ComPortDevice(number), QString::fromLatin1(device)) << number;
        EXPECT_EQ(ComPortNumber(QString::fromLatin1(device)), number) << device;
    }
}

TEST(LinkComPorts, OutsideTheMapIsRefused)
{
    for (int number : {0, -1, 400, 65535})
        EXPECT_TRUE(ComPortDevice(number).isEmpty()) << number;
    // /dev/ttyS99 would be number 100, which is already ttyUSB0, so it is refused. A leading zero,
    // a trailing letter, a missing number or a family outside the four is refused as well.
    for (const char* device : {"/dev/ttyS99", "/dev/ttyUSB100", "/dev/pts/", "/dev/pts/07", "/dev/ttyS1a",
                               "/dev/ttyAMA0", "/dev/serial/by-id/x", ""})
        EXPECT_EQ(ComPortNumber(QString::fromLatin1(device)), -1) << device;
    EXPECT_EQ(ComPortNumber(QStringLiteral("ttyUSB3")), 103);
}

TEST(LinkComPorts, AvailablePortsAreMappedAndOrdered)
{
    const auto ports = AvailableComPorts();
    // Each listed number must map back to its own device and the numbers must rise strictly, so a
    // duplicate fails; an empty list passes.
    for (std::size_t i = 0; i < ports.size(); ++i) {
        EXPECT_EQ(ComPortDevice(ports[i].first), ports[i].second);
        if (i > 0) {
            EXPECT_LT(ports[i - 1].first, ports[i].first);
        }
    }
}

// What a user types or picks in the port selector.
TEST(LinkComPorts, TypedTextNamesAPort)
{
    // The COM prefix is matched in any case, and a bare number is taken as the COM number. Spaces
    // around the first word and text after it are ignored. COM0, COM400 and a number too large for
    // the map all give -1.
    const std::pair<const char*, int> cases[] = {
        {"COM5", 5},
        {"com101", 101},
        {"  COM300  /dev/pts/0  pseudo-terminal", 300},
        {"7", 7},
        {"/dev/ttyUSB3", 103},
        {"ttyACM2", 202},
        {"/dev/pts/12", 312},
        {"/dev/ttyAMA0", -1},
        {"COM400", -1},
        {"COM0", -1},
        {"COM", -1},
        {"99999999", -1},
        {"", -1},
        {"/dev/serial/by-id/no-such-adapter", -1},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(ComPortFromText(QString::fromUtf8(text)), number) << '"' << text << '"';
}

// A link to a device counts for the device (as /dev/serial/by-id names do);
// the simulator's pseudo-terminal is listed as a port, one that is a
// terminal session is not.
TEST(LinkComPorts, PseudoTerminalsThatAreLinesAreListed)
{
    test::SimProcess sim;
    ASSERT_TRUE(sim.start({}, false, true)) << sim.error().toStdString();
    QTemporaryDir links;
    const QString link = links.filePath("usb-Bench_Adapter-if00-port0");
    ASSERT_TRUE(QFile::link(sim.ptyPath(), link));
    EXPECT_EQ(ComPortFromText(link), sim.comPort());

    // A session: a child that makes a new pseudo-terminal its controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString session = QString::fromLocal8Bit(::ptsname(master));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    // The child becomes a session leader, so opening the slave without O_NOCTTY makes it the
    // session's controlling terminal. It reports through the pipe whether the open worked, then
    // waits in pause() until killed.
    if (child == 0) {
        ::setsid();
        const int slave = ::open(session.toLocal8Bit().constData(), O_RDWR);  // becomes the controlling terminal
        const char ok = slave >= 0 ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    // Blocking on the pipe holds the listing back until the child has opened the terminal, so the
    // session exists when ListComPorts runs.
    char ok = 0;
    (void)!::read(ready[0], &ok, 1);
    ::close(ready[0]);
    ::close(ready[1]);

    const auto ports = ListComPorts();
    const auto listed = [&](const QString& device) {
        return std::any_of(ports.begin(), ports.end(), [&](const ComPortEntry& e) { return e.device == device; });
    };
    const auto simEntry =
        std::find_if(ports.begin(), ports.end(), [&](const ComPortEntry& e) { return e.number == sim.comPort(); });
    ASSERT_NE(simEntry, ports.end());
    EXPECT_EQ(simEntry->device, sim.ptyPath());
    EXPECT_EQ(simEntry->description, "pseudo-terminal");
    EXPECT_FALSE(IsTerminalSession(sim.ptyPath()));
    // The session is checked only when the child opened it and its pts number lies inside the COM
    // map; an unmapped device could not be listed anyway.
    if (ok == '1' && ComPortNumber(session) > 0) {
        EXPECT_FALSE(listed(session)) << session.toStdString();
        EXPECT_TRUE(IsTerminalSession(session));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(master);
}

TEST(LinkSettings, PortTextIsReadLikeAtoi)
{
    // Leading spaces and a sign are taken, digits stop at the first other character, text without
    // digits gives 0, and overflow clamps to 2147483647.
    const std::pair<const char*, int> cases[] = {
        {"10001", 10001},
        {"", 0},
        {"abc", 0},
        {" 42x", 42},
        {"+7", 7},
        {"-5", -5},
        {"99999999999999999999", 2147483647},
        {"0", 0},
    };
    for (const auto& [text, port] : cases)
        EXPECT_EQ(SensorLink::PortFromText(text), port) << '"' << text << '"';
}

TEST(LinkSettings, BaudRateTable)
{
    // Indexes 0 to 4 select the rates in order; any other index, 5 as well as 65535, gives 19200.
    const std::pair<std::uint16_t, qint32> cases[] = {
        {0, 9600}, {1, 19200}, {2, 38400}, {3, 57600}, {4, 115200}, {5, 19200}, {65535, 19200},
    };
    for (const auto& [index, rate] : cases)
        EXPECT_EQ(SensorLink::BaudRate(index), rate) << index;
}

TEST(LinkErrors, TextsByResultCode)
{
    EXPECT_EQ(SerialOpenErrorText(-2), "Invalid port number");
    EXPECT_EQ(SerialOpenErrorText(-6), "No serial port found");
    EXPECT_EQ(SerialOpenErrorText(-7), "Cannot open port");
    EXPECT_EQ(SerialOpenErrorText(-99), "Timeout");
    EXPECT_EQ(SerialOpenErrorText(-5), "RS-232 error!");
    EXPECT_EQ(TcpConnectErrorText(-1), "UnableToRegisterService");
    EXPECT_EQ(TcpConnectErrorText(-4), "FailedToConnect");
    EXPECT_EQ(TcpConnectErrorText(-11), "TimeOutError");
    EXPECT_EQ(TcpConnectErrorText(-20), "InfoNotAvailable");
    EXPECT_EQ(TcpConnectErrorText(-21), "Connection to server failed");
}

}  // namespace
}  // namespace korvalix
