#include "link/com_ports.h"
#include "link/link_errors.h"
#include "link/sensor_link.h"

#include <gtest/gtest.h>

namespace korvalix {
namespace {

TEST(LinkComPorts, NumbersMapToDevicesAndBack)
{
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
    for (const char* device : {"/dev/ttyS99", "/dev/ttyUSB100", "/dev/pts/", "/dev/pts/07", "/dev/ttyS1a",
                               "/dev/ttyAMA0", "/dev/serial/by-id/x", ""})
        EXPECT_EQ(ComPortNumber(QString::fromLatin1(device)), -1) << device;
    EXPECT_EQ(ComPortNumber(QStringLiteral("ttyUSB3")), 103);
}

TEST(LinkComPorts, AvailablePortsAreMappedAndOrdered)
{
    const auto ports = AvailableComPorts();
    for (std::size_t i = 0; i < ports.size(); ++i) {
        EXPECT_EQ(ComPortDevice(ports[i].first), ports[i].second);
        if (i > 0) {
            EXPECT_LT(ports[i - 1].first, ports[i].first);
        }
    }
}

TEST(LinkSettings, PortTextIsReadLikeAtoi)
{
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
