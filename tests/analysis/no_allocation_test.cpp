// The load, the fit (weighted too), the curves and the degree advice allocate
// nothing: not per token, not per row, not at all once the text is in memory
// and the scratch space exists. Counted by replacing the global operator new
// of this test program.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include <unistd.h>

#include "analysis/curves.h"
#include "analysis/data_reader.h"
#include "analysis/degree_advice.h"
#include "analysis/fit.h"
#include "analysis/residual_drift.h"

namespace {
std::atomic<long> allocations{0};
std::atomic<std::size_t> allocatedBytes{0};
}  // namespace

void* operator new(std::size_t size)
{
    ++allocations;
    allocatedBytes += size;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// GCC takes the replacement pair for a mismatch of its own new with free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace korvalix {
namespace {

std::string MonitoringText(int rows)
{
    std::string text = "Data Monitoring Results\nDATE TIME ...\n";
    for (int r = 0; r < rows; ++r) {
        text += "2026-03-14 09:31:07";
        for (int c = 0; c < 32; ++c)
            text += ' ' + std::to_string(c == 10 ? 10 + r % 80 : 1000 + (r * 7 + c * 13) % 500);
        text += " OK 0\n";
    }
    return text;
}

TEST(NoAllocationTest, LoadFitCurvesAndResidualDrift)
{
    auto table = std::make_unique<MeasurementTable>();
    const std::string text = MonitoringText(3000);
    ChannelLayout layout;
    ApplySensorModel(200, layout);
    FitCoefficients coefficients;
    TlCurves tl;
    SetPointValues setPoint;
    CfTables cf{};
    auto groups = std::make_unique<TemperatureGroups>();  // scratch, allocated once for the run

    const long before = allocations.load();
    const DataFileResult result = ReadDataText(text, 200, layout, *table);
    FitChannels(*table, layout, {4, 3, 2, 4, 4, 4}, coefficients);
    CalcTlCurves(coefficients, tl);
    CalcSetPointValues(tl, 25, setPoint);
    CalcCfTables(tl, setPoint, layout.ChannelCount, cf);
    bool proposed = false;
    ProposedSetPointTemperature(*table, layout, proposed);
    Compensation compensation;
    Compensate(coefficients, 25, layout.ChannelCount, compensation);
    ResidualDrift drift;
    ComputeResidualDrift(table.get(), layout, coefficients, compensation, drift);
    static double compensated[3000];
    CompensatedSignal(*table, layout, 0, compensation.cf[0], compensated);
    FitCoefficients even;
    FitAtDegrees(*table, layout, {4, 3, 2, 4, 4, 4}, FitWeighting::Even, *groups, even);
    RunAdvice advice;
    AdviseDegrees(*table, layout, FitWeighting::Even, *groups, advice);
    const long during = allocations.load() - before;

    ASSERT_EQ(result.status, DataFileResult::Status::Loaded);
    ASSERT_EQ(table->RowCount, 3000);
    EXPECT_NE(coefficients[0][4], 0.0);
    EXPECT_NE(even[0][4], 0.0);
    EXPECT_EQ(advice.groups, 80);
    EXPECT_EQ(during, 0);
}

// The file reader keeps one buffer of a fixed size for the run, mapped by the
// first load on a thread rather than taken from the heap: no load allocates
// anything, however large its file. Memory after a 200 MB file is what it was
// after a small one.
TEST(NoAllocationTest, FileLoadsKeepOneFixedBuffer)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("korvalix-noalloc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string small = (folder / "small.dat").string(), large = (folder / "large.dat").string();
    std::ofstream(small, std::ios::binary) << MonitoringText(10);
    // More rows than the table holds, then a sparse tail up to 200 MB.
    std::ofstream(large, std::ios::binary) << MonitoringText(kTableRows + 1);
    std::filesystem::resize_file(large, std::uintmax_t{200} << 20);
    auto table = std::make_unique<MeasurementTable>();

    // A thread of its own: the buffer belongs to the thread, and this one has none yet.
    std::size_t firstBytes = 0, smallBytes = 0, largeBytes = 0;
    long firstCount = 0, laterCount = 0;
    DataFileResult::Status smallStatus{}, largeStatus{};
    std::thread([&] {
        ChannelLayout layout;
        ApplySensorModel(200, layout);
        std::size_t bytes = allocatedBytes;
        long count = allocations;
        ReadDataFile(small, 200, layout, *table);
        firstBytes = allocatedBytes - bytes;
        firstCount = allocations - count;

        bytes = allocatedBytes;
        count = allocations;
        ApplySensorModel(200, layout);
        smallStatus = ReadDataFile(small, 200, layout, *table).status;
        smallBytes = allocatedBytes - bytes;
        bytes = allocatedBytes;
        ApplySensorModel(200, layout);
        largeStatus = ReadDataFile(large, 200, layout, *table).status;
        largeBytes = allocatedBytes - bytes;
        laterCount = allocations - count;
    }).join();
    std::filesystem::remove_all(folder);

    EXPECT_EQ(smallStatus, DataFileResult::Status::Loaded);
    EXPECT_EQ(largeStatus, DataFileResult::Status::Loaded);
    EXPECT_EQ(table->RowCount, kTableRows);
    EXPECT_EQ(firstCount, 0);
    EXPECT_EQ(firstBytes, 0u);
    EXPECT_EQ(smallBytes, 0u);
    EXPECT_EQ(largeBytes, 0u);
    EXPECT_EQ(laterCount, 0);
}

}  // namespace
}  // namespace korvalix
