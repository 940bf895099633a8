/*
 * Drives SensorLink against the simulator over TCP and a pseudo-terminal through LinkRig, which
 * holds a link (rig.link) and its simulator (rig.sim). Parameterized suites cover model selection
 * from the firmware string and replies the simulator breaks on purpose. They also cover replies
 * that come slowly or after the limit, and TCP connects that fail or close. Further tests check
 * serial ports that cannot be opened, reopening with other settings, and the fault sentences the
 * link reports. SensorLinkProbe reaches the link's connection and frame fields so a test can
 * preset or inspect them.
 */
#include "core/sensor_models.h"
#include "tests/link/link_rig.h"
#include "tests/link/sensor_link_probe.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace korvalix::test {
namespace {

// ------------------------------------------------------------ identification

struct IdentCase {
    Transport transport;
    const char* firmware;
    SensorModelCode code;
};

// Lets gtest print a failing case by transport and firmware text.
void PrintTo(const IdentCase& c, std::ostream* os)
{
    *os << transportName(c.transport) << " \"" << c.firmware << '"';
}

class Identification : public ::testing::TestWithParam<IdentCase> {};

TEST_P(Identification, FirmwareStringSelectsTheModel)
{
    const auto& c = GetParam();
    LinkRig rig;
    ASSERT_TRUE(rig.open(c.transport, {"--firmware", c.firmware}));
    ASSERT_TRUE(rig.link.identify().ok());
    EXPECT_EQ(rig.link.firmware(), c.firmware);
    EXPECT_EQ(SensorModelFromFirmware(rig.link.firmware()), c.code);
    EXPECT_EQ(rig.displays, 0);
    // Identification must send exactly one request, the 8-byte firmware query also checked in the
    // frames test, and show no display.
    EXPECT_EQ(rig.sim.loggedFrames(),
              (std::vector<std::vector<std::uint8_t>>{{0x55, 0x07, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x52}}));
}

// Each code follows the marker found in the text. Both strings holding NAVIR and OKA give 900
// whichever comes first, and text without a known marker gives 0.
INSTANTIATE_TEST_SUITE_P(
    Link, Identification,
    ::testing::Values(
        IdentCase{Transport::Tcp, "LUMAVEX1 V1.0", 100}, IdentCase{Transport::Tcp, "LUMAVEX3 V2.1", 200},
        IdentCase{Transport::Tcp, "LUMAVEX3 VOR V1.0", 300}, IdentCase{Transport::Tcp, "LUMAVEX3 KEP VOR V1.0", 400},
        IdentCase{Transport::Tcp, "LUMAVEX3 TZ V1.0", 500}, IdentCase{Transport::Tcp, "LUMAVEX3 TZU V1.2", 520},
        IdentCase{Transport::Tcp, "LUMAVEX3 TZO V1.0", 540}, IdentCase{Transport::Tcp, "LUMAVEX2 V3.3", 600},
        IdentCase{Transport::Tcp, "LUMAVEX3 RBX V1.0", 700}, IdentCase{Transport::Tcp, "NAVIR V1.0", 800},
        IdentCase{Transport::Tcp, "OKA V1.0", 900},
        IdentCase{Transport::Tcp, "NAVIR V1.0 / OKA V2.0", 900},  // later marker wins
        IdentCase{Transport::Tcp, "SOMETHING ELSE 1.0", 0}, IdentCase{Transport::Pty, "LUMAVEX3 TZU V1.2", 520},
        IdentCase{Transport::Pty, "OKA V1.0 NAVIR V1.0", 900}, IdentCase{Transport::Pty, "no marker", 0}),
    [](const auto& info) {
        // Firmware strings hold spaces and slashes, which gtest names do not allow, so the case
        // index names each case.
        return std::string(transportName(info.param.transport)) + "_" + std::to_string(info.index);
    });

TEST(LinkFirmwareString, LongerThanTheFieldIsCut)
{
    // 300 characters against a 255-character field: the link keeps the first 255.
    const std::string text(300, 'F');
    LinkRig rig;
    ASSERT_TRUE(rig.open(Transport::Tcp, {"--firmware", QString::fromStdString(text)}));
    ASSERT_TRUE(rig.link.identify().ok());
    EXPECT_EQ(rig.link.firmware(), text.substr(0, 255));
}

// -------------------------------------------------------- failing replies

struct FaultCase {
    Transport transport;
    const char* fault;
    int okBeforeFailure;  // exchanges that still succeed before the failing one
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << transportName(c.transport) << ' ' << c.fault;
}

class FailingReply : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FailingReply, EndsWithOneTimeoutDisplay)
{
    const auto& c = GetParam();
    LinkRig rig;
    ASSERT_TRUE(rig.open(c.transport, {"--fault", c.fault}));
    // The exchanges before the failing one must succeed; with no-reply-to=2 the first request is
    // still answered.
    for (int i = 0; i < c.okBeforeFailure; ++i)
        ASSERT_TRUE(rig.link.identify().ok());
    // Presetting the stored firmware shows that a failed identify leaves it as it was.
    SensorLinkProbe::connection(rig.link).FirmwareString = "unchanged";
    rig.link.setReplyTimeLimit(0.3);  // a sensor that stays silent: no need to wait 3 s
    EXPECT_FALSE(rig.link.identify().ok());
    EXPECT_EQ(rig.displays, 1);
    EXPECT_EQ(rig.link.firmware(), "unchanged");
    if (c.transport == Transport::Tcp) {
        // Over RS-232 RxCount is the input-queue length, over TCP the bytes in RxBuffer.
        EXPECT_LE(SensorLinkProbe::frames(rig.link).RxCount, std::int32_t(kFrameBufferSize));
    }
    EXPECT_FALSE(rig.link.busy());
    // One logged request per exchange: the failing request was sent once, not repeated.
    EXPECT_EQ(rig.sim.loggedFrames().size(), std::size_t(c.okBeforeFailure + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Link, FailingReply,
    ::testing::Values(FaultCase{Transport::Tcp, "no-reply-to=2", 1}, FaultCase{Transport::Tcp, "bad-header-crc", 0},
                      FaultCase{Transport::Tcp, "command-zero", 0}, FaultCase{Transport::Tcp, "bad-data-crc", 0},
                      FaultCase{Transport::Tcp, "close-after=0", 0}, FaultCase{Transport::Tcp, "oversized-length", 0},
                      FaultCase{Transport::Pty, "no-reply", 0}, FaultCase{Transport::Pty, "bad-header-crc", 0},
                      FaultCase{Transport::Pty, "command-zero", 0}, FaultCase{Transport::Pty, "bad-data-crc", 0},
                      FaultCase{Transport::Pty, "oversized-length", 0}),
    [](const auto& info) {
        // Fault names hold '=' and '-', which gtest names do not allow, so each character other
        // than a letter or digit becomes '_'; no-reply-to=2 ends as no_reply_to_2.
        std::string name = std::string(transportName(info.param.transport)) + "_" + info.param.fault;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// ---------------------------------------------- replies that must succeed

struct SlowCase {
    Transport transport;
    const char* fault;
};

void PrintTo(const SlowCase& c, std::ostream* os)
{
    *os << transportName(c.transport) << ' ' << c.fault;
}

class SlowReply : public ::testing::TestWithParam<SlowCase> {};

TEST_P(SlowReply, WithinTheLimitSucceeds)
{
    const auto& c = GetParam();
    LinkRig rig;
    // The reply is cut into pieces or delayed 800 ms, both within the default limit that the
    // NoReply sentence below gives as 3 s.
    ASSERT_TRUE(rig.open(c.transport, {"--fault", c.fault, "--firmware", "LUMAVEX2 V1.0"}));
    EXPECT_TRUE(rig.link.identify().ok());
    EXPECT_EQ(rig.link.firmware(), "LUMAVEX2 V1.0");
    EXPECT_EQ(rig.displays, 0);
}

INSTANTIATE_TEST_SUITE_P(Link, SlowReply,
                         ::testing::Values(SlowCase{Transport::Tcp, "pieces"}, SlowCase{Transport::Pty, "pieces"},
                                           SlowCase{Transport::Tcp, "delay=800"},
                                           SlowCase{Transport::Pty, "delay=800"}),
                         [](const auto& info) {
                             // Only the first letter tells the two faults apart: 'p' is named
                             // pieces, anything else delay.
                             return std::string(transportName(info.param.transport)) +
                                    (info.param.fault[0] == 'p' ? "_pieces" : "_delay");
                         });

class LateReply : public ::testing::TestWithParam<Transport> {};

// A reply that comes after the limit fails its exchange, and must not be taken
// for the reply to the next request.
TEST_P(LateReply, FailsAndIsNotTakenByTheNextExchange)
{
    LinkRig rig;
    // The limit is the link's: 0.3 s here, the reply 0.6 s late.
    ASSERT_TRUE(rig.open(GetParam(), {"--fault", "delay=600", "--fault-on", "1"}));
    rig.link.setReplyTimeLimit(0.3);
    EXPECT_FALSE(rig.link.identify().ok());
    EXPECT_EQ(rig.displays, 1);
    // Pumping 600 ms lets the late firmware reply reach the line while no exchange waits.
    pumpUntil([] { return false; }, 600);  // the late reply arrives meanwhile

    // A raw parameter request goes out through the probe. Had the stale firmware reply been taken
    // as its answer, RxCommand would be 7 with the firmware text as data, instead of kCmdParameter
    // with no data.
    FillTxBuf(SensorLinkProbe::frames(rig.link), kCmdParameter, 0x1400, 0);
    ASSERT_EQ(SensorLinkProbe::exchange(rig.link, 8), 1);
    EXPECT_EQ(SensorLinkProbe::frames(rig.link).RxCommand, kCmdParameter);
    EXPECT_EQ(SensorLinkProbe::frames(rig.link).RxDataLength, 0);
    EXPECT_EQ(rig.displays, 1);
}

INSTANTIATE_TEST_SUITE_P(Link, LateReply, ::testing::Values(Transport::Tcp, Transport::Pty),
                         [](const auto& info) { return transportName(info.param); });

// ---------------------------------------------------------- connection

TEST(LinkTcp, ServerClosingWhileIdleIsShown)
{
    LinkRig rig;
    // close-after=1: the server answers one request and then closes, here while the link is idle.
    ASSERT_TRUE(rig.open(Transport::Tcp, {"--fault", "close-after=1"}));
    ASSERT_TRUE(rig.link.identify().ok());
    // The close is only noticed through the event loop, so the test pumps until the display
    // appears, at most 5 s.
    ASSERT_TRUE(pumpUntil([&] { return rig.displays > 0; }, 5000));
    EXPECT_EQ(rig.displays, 1);
    // Closing resets TcpConnected and TcpHandle to 0 and records the server's close as the error
    // text.
    EXPECT_EQ(rig.link.connection().TcpConnected, 0);
    EXPECT_EQ(rig.link.connection().TcpHandle, 0u);
    EXPECT_EQ(rig.link.connection().LastErrorText, "SERVER HAS CLOSED CONNECTION!");
    EXPECT_EQ(rig.link.lastFault(), LinkFault::ServerClosed);
}

TEST(LinkTcp, ReconnectClosesTheOldConversationQuietly)
{
    LinkRig rig;
    ASSERT_TRUE(rig.open(Transport::Tcp));
    const auto firstHandle = rig.link.connection().TcpHandle;
    // A second open on a connected link replaces the conversation with a new, nonzero handle.
    EXPECT_TRUE(rig.link.open().ok());
    EXPECT_EQ(rig.link.connection().TcpConnected, 1);
    EXPECT_NE(rig.link.connection().TcpHandle, firstHandle);
    EXPECT_NE(rig.link.connection().TcpHandle, 0u);
    // Pumping 100 ms gives any close notice from the old socket time to arrive before displays is
    // checked.
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(rig.displays, 0) << "our own disconnect is not the server closing";
    EXPECT_TRUE(rig.link.identify().ok());

    // A disconnect requested by the link clears the connection fields without a display.
    rig.link.DisconnectTCP();
    EXPECT_EQ(rig.link.connection().TcpConnected, 0);
    EXPECT_EQ(rig.link.connection().TcpHandle, 0u);
    EXPECT_EQ(rig.displays, 0);
}

struct ConnectFailure {
    const char* name;
    const char* portText;  // nullptr: a port where nothing listens
    const char* errorText;
};

void PrintTo(const ConnectFailure& c, std::ostream* os)
{
    *os << c.name;
}

class TcpConnectFailure : public ::testing::TestWithParam<ConnectFailure> {};

TEST_P(TcpConnectFailure, FailsWithTextAndDisplay)
{
    const auto& c = GetParam();
    std::string portText;
    if (c.portText) {
        portText = c.portText;
    } else {
        // Listening on an ephemeral local port, then closing the server at the end of the block,
        // yields a port where a connect is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        portText = std::to_string(probe.serverPort());
    }  // closed again here: nothing listens on that port now

    SensorLink link;
    int displays = 0;
    int cursor = 0;
    link.timeoutDisplay = [&] { ++displays; };
    // +1 when the cursor is shown and -1 when it is removed, so 0 afterwards means each show was
    // matched.
    link.waitCursor = [&](bool on) { cursor += on ? 1 : -1; };
    ConnectionSettings settings;
    settings.ComProtocol = kProtocolTcp;
    settings.ServerAddress = "127.0.0.1";
    settings.PortNumberText = portText;
    link.configure(settings);
    const Status opened = link.open();
    EXPECT_EQ(opened.failure(), Failure::LinkFailed);
    EXPECT_EQ(opened.reason(), c.errorText);
    EXPECT_LT(link.connection().OpenResult, 0);
    EXPECT_EQ(link.connection().TcpConnected, 0);
    EXPECT_EQ(link.connection().LastErrorText, c.errorText);
    EXPECT_FALSE(link.LinkErrorHint().empty());
    EXPECT_EQ(displays, 1);
    EXPECT_EQ(cursor, 0) << "the wait cursor is removed again";
}

// The empty text and "abc" read as 0 by PortFromText, and 70000 lies above 65535, so all three
// give InvalidParameter.
INSTANTIATE_TEST_SUITE_P(Link, TcpConnectFailure,
                         ::testing::Values(ConnectFailure{"Empty", "", "InvalidParameter"},
                                           ConnectFailure{"NotANumber", "abc", "InvalidParameter"},
                                           ConnectFailure{"TooLarge", "70000", "InvalidParameter"},
                                           ConnectFailure{"NobodyListens", nullptr, "FailedToConnect"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkSerial, PortsThatCannotBeOpened)
{
    const struct {
        std::uint16_t com;
        const char* text;
        LinkFault fault;
    } cases[] = {
        {0, "Invalid port number", LinkFault::SerialInvalidPort},
        {400, "Invalid port number", LinkFault::SerialInvalidPort},
        {98, "No serial port found", LinkFault::SerialMissing},  // /dev/ttyS97
    };
    for (const auto& c : cases) {
        SensorLink link;
        int displays = 0;
        link.timeoutDisplay = [&] { ++displays; };
        ConnectionSettings settings;
        settings.ComPort = c.com;
        link.configure(settings);
        // Only ComPort is set; each failed open gives exactly one display and leaves the port
        // closed.
        EXPECT_EQ(link.open().failure(), Failure::LinkFailed) << c.com;
        EXPECT_LT(link.connection().OpenResult, 0) << c.com;
        EXPECT_EQ(link.connection().LastErrorText, c.text) << c.com;
        EXPECT_EQ(link.lastFault(), c.fault) << c.com;
        EXPECT_EQ(displays, 1) << c.com;
        EXPECT_FALSE(link.serialOpen());
    }
}

TEST(LinkSerial, ReopeningThePortWorks)
{
    LinkRig rig;
    ASSERT_TRUE(rig.open(Transport::Pty));
    ASSERT_TRUE(rig.link.identify().ok());
    rig.link.CloseCom();
    EXPECT_FALSE(rig.link.serialOpen());
    ConnectionSettings settings = rig.link.settings();
    // Index 7 is outside the table's 0–4, so BaudRate falls back to 19200.
    settings.BaudrateIndex = 7;  // 19200
    rig.link.configure(settings);
    EXPECT_TRUE(rig.link.open().ok());
    ASSERT_GE(rig.link.connection().OpenResult, 0) << rig.link.connection().LastErrorText;
    EXPECT_TRUE(rig.link.identify().ok());
    EXPECT_EQ(rig.displays, 0);
}

// The interface panel's words: every failure says what happened and what to
// check, without the platform's code names.
TEST(LinkWords, EveryFaultIsASentenceWithWhatToCheck)
{
    // Thirteen faults, each worded once for serial and once for TCP.
    const LinkFault faults[] = {LinkFault::SerialPermission,  LinkFault::SerialBusy,   LinkFault::SerialMissing,
                                LinkFault::SerialInvalidPort, LinkFault::SerialOther,  LinkFault::TcpBadPort,
                                LinkFault::TcpHostNotFound,   LinkFault::TcpRefused,   LinkFault::TcpTimeout,
                                LinkFault::TcpOther,          LinkFault::ServerClosed, LinkFault::NoReply,
                                LinkFault::BadReply};
    for (const LinkFault fault : faults)
        for (const bool tcp : {false, true}) {
            const std::string text = LinkFaultText(fault, tcp);
            SCOPED_TRACE(text);
            ASSERT_FALSE(text.empty());
            EXPECT_TRUE(text[0] >= 'A' && text[0] <= 'Z');
            EXPECT_EQ(text.back(), '.');
            // None of these error-table and platform names may appear in a sentence.
            for (const char* code : {"FailedToConnect", "InvalidParameter", "TimeOutError", "Cannot open port",
                                     "UnableToEstablishConnection", "GeneralIOErr"})
                EXPECT_EQ(text.find(code), std::string::npos);
        }
    EXPECT_EQ(LinkFaultText(LinkFault::None, false), "");
    // With no limit set the sentence says 3 s; the next test shows the figure follows
    // setReplyTimeLimit.
    EXPECT_EQ(LinkFaultText(LinkFault::NoReply, false),
              "The sensor did not answer within 3 s: check cable, baud rate and sensor power.");
}

TEST(LinkWords, ASensorThatStaysSilentIsNoReplyAndANewAttemptForgetsIt)
{
    LinkRig rig;
    ASSERT_TRUE(rig.open(Transport::Pty, {"--fault", "no-reply"}));
    rig.link.setReplyTimeLimit(0.3);
    EXPECT_EQ(rig.link.lastFault(), LinkFault::None);
    EXPECT_FALSE(rig.link.identify().ok());
    EXPECT_EQ(rig.link.lastFault(), LinkFault::NoReply);
    EXPECT_EQ(rig.link.connection().LastErrorText, "") << "the record keeps only open and connect failures";
    // The message carries the 0.3 s limit set above, not the default 3 s.
    EXPECT_EQ(rig.link.LinkErrorMessage(),
              "The sensor did not answer within 0.3 s: check cable, baud rate and sensor power.");
    // clearLastError forgets the fault, so the message stays empty until the next failure.
    rig.link.clearLastError();
    EXPECT_EQ(rig.link.LinkErrorMessage(), "");
}

}  // namespace
}  // namespace korvalix::test
