/*
 * Pins the channel layout that each sensor model code gives and how the monitoring variant
 * rewrites it. ApplySensorModel fills a ChannelLayout for a code. ApplyMonitoringVariant then
 * moves the columns to the 32-column monitoring file, leaving channels, parameters and progress
 * step as they were, and a fresh ApplySensorModel brings back the exact sensor-file layout. Codes
 * without a model reset only counts and flags, and SensorModelFromFirmware maps firmware strings
 * to codes.
 */
#include "core/sensor_models.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvalix;

namespace {

// Expected layout of one model. The vector fields hold one entry per channel, so only that many
// array elements are checked.
struct LayoutCase {
    SensorModelCode code;
    std::uint16_t channels, columns, temp;
    std::vector<std::uint16_t> channelColumns;
    std::uint16_t mixed;
    std::uint16_t param;
    // Table parameter numbers of successive channels lie 80 apart, for example 5632, 5712 and
    // 5792.
    std::vector<std::uint16_t> tableParams;
    // Equals 900 divided by the channel count: 900, 450 or 300.
    double step;
    // monitoring variant
    std::uint16_t monTemp;
    std::vector<std::uint16_t> monChannelColumns;
};

// Models 200, 300, 500, 520 and 700 share one layout. Only 400 has a mixed row, and it moves its
// channels to columns 17 to 19 in the monitoring file.
const std::vector<LayoutCase> kCases{
    {100, 1, 2, 1, {0}, 0, 5120, {5120}, 900.0, 4, {0}},
    {200, 3, 11, 10, {0, 1, 2}, 0, 5632, {5632, 5712, 5792}, 300.0, 10, {0, 1, 2}},
    {300, 3, 11, 10, {0, 1, 2}, 0, 5632, {5632, 5712, 5792}, 300.0, 10, {0, 1, 2}},
    {400, 3, 9, 8, {0, 1, 2}, 1, 5632, {5632, 5712, 5792}, 300.0, 22, {17, 18, 19}},
    {500, 3, 11, 10, {0, 1, 2}, 0, 5632, {5632, 5712, 5792}, 300.0, 10, {0, 1, 2}},
    {520, 3, 11, 10, {0, 1, 2}, 0, 5632, {5632, 5712, 5792}, 300.0, 10, {0, 1, 2}},
    {540, 3, 8, 7, {0, 1, 2}, 0, 5632, {5632, 5712, 5792}, 300.0, 7, {0, 1, 2}},
    {600, 2, 4, 2, {0, 1}, 0, 5120, {5120, 5200}, 450.0, 2, {0, 1}},
    {700, 3, 11, 10, {0, 1, 2}, 0, 5632, {5632, 5712, 5792}, 300.0, 10, {0, 1, 2}},
    {800, 2, 4, 2, {0, 1}, 0, 5120, {5120, 5200}, 450.0, 2, {0, 1}},
    {900, 2, 4, 2, {0, 1}, 0, 5120, {5120, 5200}, 450.0, 2, {0, 1}},
};

}  // namespace

TEST(SensorModels, SensorFileAndMonitoringLayoutOfEveryModel)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        ChannelLayout layout;
        ApplySensorModel(c.code, layout);
        EXPECT_EQ(layout.ChannelCount, c.channels);
        EXPECT_EQ(layout.ColumnsPerRow, c.columns);
        EXPECT_EQ(layout.TempColumn, c.temp);
        for (std::size_t k = 0; k < c.channelColumns.size(); ++k)
            EXPECT_EQ(layout.ChannelColumn[k], c.channelColumns[k]);
        EXPECT_EQ(layout.MixedRow, c.mixed);
        EXPECT_EQ(layout.MonitorFile, 0);
        EXPECT_EQ(layout.CfSendCount, 80);
        EXPECT_EQ(layout.ParamListCount, 1);
        EXPECT_EQ(layout.ParamList[0], c.param);
        for (std::size_t k = 0; k < c.tableParams.size(); ++k)
            EXPECT_EQ(layout.TableParamNo[k], c.tableParams[k]);
        // For three channels, 3 × 300 = 900, so the step adds up to the same total for every
        // model.
        EXPECT_DOUBLE_EQ(layout.ProgressStep * layout.ChannelCount, 900.0);
        EXPECT_DOUBLE_EQ(layout.ProgressStep, c.step);

        const ChannelLayout sensorFile = layout;
        ApplyMonitoringVariant(c.code, layout);
        EXPECT_EQ(layout.ColumnsPerRow, 32);
        EXPECT_EQ(layout.TempColumn, c.monTemp);
        for (std::size_t k = 0; k < c.monChannelColumns.size(); ++k)
            EXPECT_EQ(layout.ChannelColumn[k], c.monChannelColumns[k]);
        EXPECT_EQ(layout.MonitorFile, 1);
        EXPECT_EQ(layout.MixedRow, 0);
        // What is uploaded does not depend on who wrote the file.
        EXPECT_EQ(layout.ChannelCount, sensorFile.ChannelCount);
        EXPECT_EQ(layout.TableParamNo, sensorFile.TableParamNo);
        EXPECT_EQ(layout.ParamList, sensorFile.ParamList);
        EXPECT_EQ(layout.ProgressStep, sensorFile.ProgressStep);

        // Applying the variant twice changes nothing, and ApplySensorModel afterwards restores
        // every field the variant touched.
        const ChannelLayout once = layout;
        ApplyMonitoringVariant(c.code, layout);
        EXPECT_EQ(layout, once);
        ApplySensorModel(c.code, layout);
        EXPECT_EQ(layout, sensorFile);
    }
}

TEST(SensorModels, CodeWithoutModelKeepsColumnsButHasNoChannels)
{
    // 150 lies between two known codes and -1 lies below all of them, so neither matches a model.
    for (SensorModelCode code : {SensorModelCode{0}, SensorModelCode{150}, SensorModelCode{-1}}) {
        SCOPED_TRACE(code);
        ChannelLayout layout;
        // Starting from model 200 shows which fields an unknown code resets and which it keeps.
        ApplySensorModel(200, layout);
        ApplySensorModel(code, layout);
        EXPECT_EQ(layout.ChannelCount, 0);
        EXPECT_EQ(layout.ParamListCount, 0);
        EXPECT_EQ(layout.MonitorFile, 0);
        EXPECT_EQ(layout.MixedRow, 0);
        EXPECT_EQ(layout.ColumnsPerRow, 11);
        EXPECT_EQ(layout.TempColumn, 10);
        EXPECT_EQ(layout.TableParamNo[2], 5792);
        for (std::uint16_t k = 0; k < 6; ++k)
            EXPECT_EQ(layout.ChannelColumn[k], k);

        // The monitoring variant of an unknown code only sets the flags.
        ApplyMonitoringVariant(code, layout);
        EXPECT_EQ(layout.MonitorFile, 1);
        EXPECT_EQ(layout.ColumnsPerRow, 11);

        // After a monitoring file the flag goes back to 0; the columns stay as they were.
        ApplySensorModel(400, layout);
        ApplyMonitoringVariant(400, layout);
        ApplySensorModel(code, layout);
        EXPECT_EQ(layout.MonitorFile, 0);
        // Traced: 400's monitoring variant sets ColumnsPerRow to 32 and ChannelColumn[0] to 17.
        // The unknown code keeps the 32 but brings ChannelColumn[0] back to 0.
        EXPECT_EQ(layout.ColumnsPerRow, 32);
        EXPECT_EQ(layout.ChannelColumn[0], 0);
    }
}

// The 400 string also contains VOR, as the 300 string does, yet it maps to 400, which fits the
// rule that the later table entry wins.
TEST(SensorModels, FirmwareMarkers)
{
    const std::vector<std::pair<std::string, SensorModelCode>> cases{
        {"LUMAVEX1 V2.01", 100},
        {"LUMAVEX3 V1.07", 200},
        {"LUMAVEX3 VOR V1.0", 300},
        {"LUMAVEX3 KEP VOR V3.3", 400},
        {"LUMAVEX3 TZ V1.1", 500},
        {"LUMAVEX3 TZU V1.2", 520},
        {"LUMAVEX3 TZO V1.2", 540},
        {"LUMAVEX2 V1.0", 600},
        {"LUMAVEX3 RBX V9", 700},
        {"NAVIR V1", 800},
        {"OKA V1", 900},
        {"NAVIR V1 OKA V2", 900},  // the marker latest in table order wins
        {"OKA V2 NAVIR V1", 900},
        {"lumavex1 v2.01", 0},  // case-sensitive
        {"LUMAVEX1V", 0},
        {"", 0},
    };
    for (const auto& [firmware, code] : cases)
        EXPECT_EQ(SensorModelFromFirmware(firmware), code) << firmware;
}
