/*
 * Drives SendPara against the simulator behind a LinkRig and checks the frames the simulator
 * logged, in order. A successful upload sends one parameter request and then one table write per
 * channel of the sensor model, calling the progress callback after each table. A failing reply
 * ends the upload at that request, with one TIMEOUT display. Each test opens its own rig, so the
 * frame log starts empty.
 */
#include "link/upload.h"
#include "tests/link/link_rig.h"

#include <gtest/gtest.h>

namespace korvalix::test {
namespace {

using Frame = std::vector<std::uint8_t>;

CfTables distinctTables()
{
    // Value-initialised, so every entry starts at zero before the loop writes it.
    CfTables cf{};
    for (std::size_t k = 0; k < cf.size(); ++k)
        for (std::size_t i = 0; i < cf[k].size(); ++i)
            cf[k][i] = std::uint16_t(1000 + 100 * k + i + (i == 79 ? 0x7000 : 0));  // high bytes vary
    return cf;
}

// Command, parameter and data of a logged request, checked against what the
// upload must have sent.
void expectParameterRequest(const Frame& f, std::uint16_t parameter)
{
    // An 8-byte frame is a bare header with no data, which the zero data length below also
    // requires.
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(f[1], kCmdParameter);
    EXPECT_EQ(HeaderParameter(f.data()), parameter);
    EXPECT_EQ(HeaderDataLength(f.data()), 0);
}

void expectTableWrite(const Frame& f, std::uint16_t parameter, const std::array<std::uint16_t, 100>& table)
{
    // 168 bytes is the 8-byte header plus 160 data bytes: 80 entries of two bytes each. Only the
    // first 80 of the 100 table entries go out.
    ASSERT_EQ(f.size(), 168u);
    EXPECT_EQ(f[1], kCmdTableWrite);
    EXPECT_EQ(HeaderParameter(f.data()), parameter);
    EXPECT_EQ(HeaderDataLength(f.data()), 160);
    for (std::size_t i = 0; i < 80; ++i) {
        // Each entry is sent low byte first, so 1024 (0x0400) goes out as 0x00, 0x04.
        ASSERT_EQ(f[8 + 2 * i], table[i] & 0xFF) << "entry " << i;
        ASSERT_EQ(f[9 + 2 * i], table[i] >> 8) << "entry " << i;
    }
}

struct UploadRun {
    UploadOutcome outcome;
    std::vector<double> progress;
};

// Collects every progress value in the order SendPara reports it, so the tests can compare the
// whole sequence.
UploadRun upload(LinkRig& rig, SensorModelCode model, const CfTables& cf)
{
    ChannelLayout layout;
    ApplySensorModel(model, layout);
    UploadRun run;
    run.outcome = SendPara(rig.link, layout, cf, [&](double p) { run.progress.push_back(p); });
    return run;
}

TEST(LinkUpload, OneChannelModel)
{
    LinkRig rig;
    ASSERT_TRUE(rig.open(Transport::Tcp));
    const CfTables cf = distinctTables();
    const UploadRun run = upload(rig, 100, cf);
    EXPECT_EQ(run.outcome, UploadOutcome::Success);
    // A one-channel model reports 900 once, the same final value a three-channel model reaches.
    EXPECT_EQ(run.progress, std::vector<double>{900.0});
    const auto frames = rig.sim.loggedFrames();
    ASSERT_EQ(frames.size(), 2u);
    expectParameterRequest(frames[0], 0x1400);
    expectTableWrite(frames[1], 0x1400, cf[0]);
    EXPECT_EQ(rig.displays, 0);
}

class ThreeChannels : public ::testing::TestWithParam<Transport> {};

TEST_P(ThreeChannels, ParameterThenThreeTables)
{
    LinkRig rig;
    ASSERT_TRUE(rig.open(GetParam()));
    const CfTables cf = distinctTables();
    const UploadRun run = upload(rig, 520, cf);
    EXPECT_EQ(run.outcome, UploadOutcome::Success);
    EXPECT_EQ(run.progress, (std::vector<double>{300.0, 600.0, 900.0}));
    const auto frames = rig.sim.loggedFrames();
    ASSERT_EQ(frames.size(), 4u);
    expectParameterRequest(frames[0], 0x1600);
    expectTableWrite(frames[1], 0x1600, cf[0]);
    // Each table's parameter is 0x50 (80) above the one before, matching the 80 entries each write
    // carries.
    expectTableWrite(frames[2], 0x1650, cf[1]);
    expectTableWrite(frames[3], 0x16A0, cf[2]);
    EXPECT_EQ(rig.displays, 0);
}

INSTANTIATE_TEST_SUITE_P(Link, ThreeChannels, ::testing::Values(Transport::Tcp, Transport::Pty),
                         [](const auto& info) { return transportName(info.param); });

TEST(LinkUpload, TableOfAll1024IsSentAsTheKnownBytes)
{
    LinkRig rig;
    ASSERT_TRUE(rig.open(Transport::Tcp));
    CfTables cf{};
    for (auto& table : cf)
        table.fill(1024);
    ASSERT_EQ(upload(rig, 200, cf).outcome, UploadOutcome::Success);
    const auto frames = rig.sim.loggedFrames();
    ASSERT_EQ(frames.size(), 4u);
    // The header is compared as whole bytes; the loop then adds the 80 entries of 1024.
    Frame expected{0x55, 0xB6, 0x00, 0x16, 0xA0, 0x00, 0x3A, 0xB4};
    for (int i = 0; i < 80; ++i)
        expected.insert(expected.end(), {0x00, 0x04});
    EXPECT_EQ(frames[1], expected);
}

TEST(LinkUpload, SecondTableFailingStopsBeforeTheThird)
{
    LinkRig rig;
    // Request 1 is the parameter request, 2 the first table, 3 the second.
    ASSERT_TRUE(rig.open(Transport::Tcp, {"--fault", "command-zero", "--fault-on", "3"}));
    const CfTables cf = distinctTables();
    const UploadRun run = upload(rig, 700, cf);
    EXPECT_EQ(run.outcome, UploadOutcome::TableWriteFailed);
    // The first table counted before the second failed, so progress stops at 300 and no third
    // frame is sent.
    EXPECT_EQ(run.progress, std::vector<double>{300.0});
    EXPECT_EQ(rig.displays, 1);
    const auto frames = rig.sim.loggedFrames();
    ASSERT_EQ(frames.size(), 3u);
    expectTableWrite(frames[2], 0x1650, cf[1]);
}

TEST(LinkUpload, ParameterRequestFailingSendsNoTable)
{
    LinkRig rig;
    ASSERT_TRUE(rig.open(Transport::Tcp, {"--fault", "bad-header-crc", "--fault-on", "1"}));
    const UploadRun run = upload(rig, 600, distinctTables());
    EXPECT_EQ(run.outcome, UploadOutcome::ParameterRequestFailed);
    EXPECT_TRUE(run.progress.empty());
    EXPECT_EQ(rig.displays, 1);
    const auto frames = rig.sim.loggedFrames();
    ASSERT_EQ(frames.size(), 1u);
    expectParameterRequest(frames[0], 0x1400);
}

TEST(LinkUpload, NoSensorModelSendsNothing)
{
    LinkRig rig;
    ASSERT_TRUE(rig.open(Transport::Tcp));
    // Model code 0 has no layout, so SendPara refuses before opening any exchange.
    const UploadRun run = upload(rig, 0, distinctTables());
    EXPECT_EQ(run.outcome, UploadOutcome::NoSensorModel);
    EXPECT_TRUE(run.progress.empty());
    EXPECT_EQ(rig.displays, 0);
    EXPECT_TRUE(rig.link.identify().ok());  // the link itself is fine
    // The single frame comes from identify, which proves the upload itself sent nothing.
    EXPECT_EQ(rig.sim.loggedFrames().size(), 1u) << "only the firmware request went out";
}

}  // namespace
}  // namespace korvalix::test
