// The load, the fit and the curves allocate nothing: not per token, not per
// row, not at all once the text is in memory. Counted by replacing the global
// operator new of this test program.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "analysis/curves.h"
#include "analysis/data_reader.h"
#include "analysis/fit.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size)
{
    ++allocations;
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

TEST(NoAllocationTest, LoadFitAndCurves)
{
    auto table = std::make_unique<MeasurementTable>();
    const std::string text = MonitoringText(3000);
    ChannelLayout layout;
    ApplySensorModel(200, layout);
    FitCoefficients coefficients;
    TlCurves tl;
    SetPointValues setPoint;
    CfTables cf{};

    const long before = allocations.load();
    const DataFileResult result = ReadDataText(text, 200, layout, *table);
    FitChannels(*table, layout, {4, 3, 2, 4, 4, 4}, coefficients);
    CalcTlCurves(coefficients, tl);
    CalcSetPointValues(tl, 25, setPoint);
    CalcCfTables(tl, setPoint, layout.ChannelCount, cf);
    bool proposed = false;
    ProposedSetPointTemperature(*table, layout, proposed);
    const long during = allocations.load() - before;

    ASSERT_EQ(result.status, DataFileResult::Status::Loaded);
    ASSERT_EQ(table->RowCount, 3000);
    EXPECT_NE(coefficients[0][4], 0.0);
    EXPECT_EQ(during, 0);
}

}  // namespace
}  // namespace korvalix
