#include "link/upload.h"
#include "tests/link/link_rig.h"
#include "tests/link/sensor_link_probe.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace korvalix::test {
namespace {

class WaitingExchange : public ::testing::TestWithParam<Transport> {};

// While a reply is awaited the panels stay live: an action started from there
// is refused without touching the exchange, and closing the main panel ends
// the wait at once without a TIMEOUT display.
TEST_P(WaitingExchange, RefusesASecondExchangeAndEndsOnShutdown)
{
    LinkRig rig;
    ASSERT_TRUE(rig.open(GetParam(), {"--fault", "no-reply"}));

    bool ranInside = false;
    bool busyInside = false;
    int nestedExchange = 0, nestedFirmware = 0, nestedHeader = 0;
    UploadOutcome nestedUpload = UploadOutcome::Success;
    bool buffersUntouched = false;
    QTimer::singleShot(50, [&] {
        ranInside = true;
        busyInside = rig.link.busy();
        const ExchangeFields before = SensorLinkProbe::frames(rig.link);
        nestedExchange = SensorLinkProbe::exchange(rig.link, 8);
        nestedFirmware = SensorLinkProbe::requestFirmware(rig.link);
        nestedHeader = SensorLinkProbe::headerFrame(rig.link);
        ChannelLayout layout;
        ApplySensorModel(520, layout);
        nestedUpload = SendPara(rig.link, layout, CfTables{}, {});
        const ExchangeFields& after = SensorLinkProbe::frames(rig.link);
        buffersUntouched = before.TxFrame == after.TxFrame && before.TxBuffer == after.TxBuffer &&
                           before.RxBuffer == after.RxBuffer && before.RxCount == after.RxCount;
        rig.link.shutdown();
    });

    EXPECT_FALSE(rig.link.identify().ok());
    EXPECT_TRUE(ranInside);
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(nestedExchange, -1);
    EXPECT_EQ(nestedFirmware, -1);
    EXPECT_EQ(nestedHeader, -1);
    EXPECT_EQ(nestedUpload, UploadOutcome::ParameterRequestFailed);
    EXPECT_TRUE(buffersUntouched);
    EXPECT_EQ(rig.displays, 0);
    EXPECT_FALSE(rig.link.busy());
    EXPECT_EQ(rig.sim.loggedFrames().size(), 1u) << "only the waiting request went out";

    // After shutdown everything fails silently and sends nothing.
    EXPECT_FALSE(rig.link.identify().ok());
    SensorLinkProbe::showTimeout(rig.link);
    EXPECT_EQ(rig.displays, 0);
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(rig.sim.loggedFrames().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Link, WaitingExchange, ::testing::Values(Transport::Tcp, Transport::Pty),
                         [](const auto& info) { return transportName(info.param); });

TEST(LinkWait, ServerClosingMidExchangeEndsItWithOneDisplay)
{
    LinkRig rig;
    ASSERT_TRUE(rig.open(Transport::Tcp, {"--fault", "no-reply"}));
    // The simulator never answers and goes away while the exchange waits.
    QTimer::singleShot(50, [&] { rig.sim.stop(); });
    EXPECT_FALSE(rig.link.identify().ok());
    EXPECT_EQ(rig.displays, 1);
    EXPECT_EQ(rig.link.connection().TcpConnected, 0);
    EXPECT_EQ(rig.link.connection().LastErrorText, "SERVER HAS CLOSED CONNECTION!");
}

}  // namespace
}  // namespace korvalix::test
