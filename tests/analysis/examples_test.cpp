// The shipped sample files load with the model their README names, and fit
// into curves whose factors are 1024 or just below at the set point.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

#include "analysis/compensation.h"
#include "analysis/curves.h"
#include "analysis/data_reader.h"
#include "analysis/fit.h"
#include "analysis/temperature_groups.h"
#include "example_coefficients.h"

namespace korvalix {
namespace {

// A sample file with the model code to read it as, and the row count, monitoring flag and channel
// count expected after loading.
struct Example {
    const char* file;
    SensorModelCode code;
    std::uint16_t rows, monitorFile, channels;
};

const Example kExamples[] = {
    {"model100_one_channel.dat", 100, 300, 0, 1},    {"model600_two_channels.dat", 600, 300, 0, 2},
    {"model200_three_channels.dat", 200, 400, 0, 3}, {"model400_mixed_columns.dat", 400, 300, 0, 3},
    {"monitoring_model200.dat", 200, 400, 1, 3},
};

// Google Test calls this to show a parameter in failure messages.
void PrintTo(const Example& e, std::ostream* os)
{
    *os << e.file << " as model " << e.code;
}

class ExamplesTest : public ::testing::TestWithParam<Example> {};

TEST_P(ExamplesTest, LoadsAndFits)
{
    const Example& e = GetParam();
    auto table = std::make_unique<MeasurementTable>();
    ChannelLayout layout;
    ApplySensorModel(e.code, layout);
    // The files are found under KORVALIX_EXAMPLES_DIR, a directory the build defines.
    const DataFileResult result =
        ReadDataFile(std::string(KORVALIX_EXAMPLES_DIR) + "/" + e.file, e.code, layout, *table);
    ASSERT_EQ(result.status, DataFileResult::Status::Loaded) << result.message;
    EXPECT_EQ(table->RowCount, e.rows);
    EXPECT_EQ(layout.MonitorFile, e.monitorFile);
    ASSERT_EQ(layout.ChannelCount, e.channels);

    bool proposed = false;
    // The set point proposed from the data must be 70..80 for every sample.
    const std::uint16_t setPointTemperature = ProposedSetPointTemperature(*table, layout, proposed);
    EXPECT_TRUE(proposed);
    EXPECT_GE(setPointTemperature, 70);
    EXPECT_LE(setPointTemperature, 80);

    FitCoefficients coefficients;
    // Every channel is fitted at degree 4; entries past the channel count are ignored by the loops
    // below.
    FitChannels(*table, layout, {4, 4, 4, 4, 4, 4}, coefficients);
    TlCurves tl;
    CalcTlCurves(coefficients, tl);
    SetPointValues setPoint;
    CalcSetPointValues(tl, setPointTemperature, setPoint);
    CfTables cf{};
    CalcCfTables(tl, setPoint, layout.ChannelCount, cf);
    for (int k = 0; k < layout.ChannelCount; ++k) {
        // Over 10..80, the TL curves stay between 500 and 4100 at every whole degree.
        for (int t = 10; t <= 80; ++t) {
            EXPECT_GT(tl[k][t], 500.0) << "channel " << k << " at " << t;
            EXPECT_LT(tl[k][t], 4100.0) << "channel " << k << " at " << t;
        }
        // The factor at the set point must be 1024 or one below it.
        EXPECT_GE(cf[k][setPointTemperature], 1023);
        EXPECT_LE(cf[k][setPointTemperature], 1024);
    }
}

// Each instance is named after its file up to the first dot, such as model100_one_channel.
INSTANTIATE_TEST_SUITE_P(SampleFiles, ExamplesTest, ::testing::ValuesIn(kExamples), [](const auto& info) {
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
});

// The default fit gives today's coefficients bit for bit, and the even
// weighting, asked for with the rows weighting, changes nothing.
TEST(ExamplesTest, DefaultFitKeepsItsBits)
{
    // Comparing bit patterns rather than values makes any change in rounding fail, including a
    // sign change of zero.
    auto table = std::make_unique<MeasurementTable>();
    auto groups = std::make_unique<TemperatureGroups>();
    int checked = 0;
    for (const Example& e : kExamples) {
        ChannelLayout layout;
        ApplySensorModel(e.code, layout);
        ASSERT_EQ(ReadDataFile(std::string(KORVALIX_EXAMPLES_DIR) + "/" + e.file, e.code, layout, *table).status,
                  DataFileResult::Status::Loaded);
        for (int degree = 0; degree <= kMaxFitDegree; ++degree) {
            const FitDegrees degrees{degree, degree, degree, degree, degree, degree};
            FitCoefficients plain, rows;
            FitAtDegrees(*table, layout, degrees, plain);
            // The same fit through the weighted entry point, with Rows weighting and its own
            // grouping, must give the same bits as the plain call.
            FitAtDegrees(*table, layout, degrees, FitWeighting::Rows, *groups, rows);
            for (int k = 0; k < layout.ChannelCount; ++k) {
                SCOPED_TRACE(std::string(e.file) + " channel " + std::to_string(k) + " degree " +
                             std::to_string(degree));
                const auto golden =
                    std::find_if(std::begin(testing::kExampleCoefficients), std::end(testing::kExampleCoefficients),
                                 [&](const auto& g) {
                                     // The golden entry for this file, channel and degree; if it
                                     // is missing, the test stops.
                                     return g.file == std::string(e.file) && g.channel == k && g.degree == degree;
                                 });
                ASSERT_NE(golden, std::end(testing::kExampleCoefficients));
                for (int j = 0; j < 5; ++j) {
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(plain[k][j]), std::bit_cast<std::uint64_t>(golden->a[j]))
                        << "a" << j << " = " << plain[k][j] << ", was " << golden->a[j];
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(rows[k][j]), std::bit_cast<std::uint64_t>(golden->a[j]));
                }
                ++checked;
            }
        }
    }
    // The number of checks must equal the number of golden entries, so the table cannot hold more
    // entries than the loop reaches.
    EXPECT_EQ(checked, static_cast<int>(std::size(testing::kExampleCoefficients)));
}

}  // namespace
}  // namespace korvalix
