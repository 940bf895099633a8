// The degree advice of a full-size monitoring file: 32767 rows x 32 columns,
// three channels, every figure of degrees 0..4 (cross-validation RMS, swing)
// and the coverage; then the fit at degree 4 with each temperature weighing
// the same. Prints median times; never fails.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "analysis/compensation.h"
#include "analysis/data_reader.h"
#include "analysis/degree_advice.h"
#include "bench/monitoring_file.h"

namespace {

using namespace korvalix;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 41;
constexpr SensorModelCode kModel = 200;  // channels in columns 0..2, temperature in 10

// Processor time of the calling thread in milliseconds, so a figure leaves out time the thread
// spent not running.
double CpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Each measure call appends one wall sample and one processor sample, so after the loop every list
// holds kRuns values.
struct Timing {
    std::vector<double> wall, cpu;
    template <typename Work>
    void measure(Work&& work)
    {
        const double cpu0 = CpuMs();
        const auto wall0 = Clock::now();
        work();
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - wall0).count());
        cpu.push_back(CpuMs() - cpu0);
    }
};

// Takes the list by value so the sort leaves the caller's samples in order; with 41 samples it
// returns the one at index 20.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Print(const char* what, const Timing& t)
{
    std::printf("  %-44s %8.2f %8.2f\n", what, Median(t.wall), Median(t.cpu));
}

}  // namespace

int main()
{
    // The process id in the folder name keeps two benches running at once from writing the same
    // file.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("korvalix-bench-advice-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "bench_monitoring.dat").string();
    const std::size_t size = bench::WriteMonitoringFile(path, kTableRows);
    std::printf("data file: %.1f MB, %d rows x 32 columns\n", size / 1e6, kTableRows);

    auto table = std::make_unique<MeasurementTable>();
    auto groups = std::make_unique<TemperatureGroups>();
    ChannelLayout layout;
    ApplySensorModel(kModel, layout);
    // Stops with 1 unless all kTableRows rows loaded, so every timing below is of the full-size
    // table.
    if (ReadDataFile(path, kModel, layout, *table).status != DataFileResult::Status::Loaded ||
        table->RowCount != kTableRows) {
        std::printf("the bench file did not load\n");
        return 1;
    }
    // The table holds the whole file once it is read, so the folder can go before any timing
    // starts.
    std::filesystem::remove_all(folder);

    RunAdvice advice;
    FitCoefficients coefficients;
    Timing rows, even, evenFit;
    for (int i = 0; i < 3; ++i)  // scratch pages touched
        AdviseDegrees(*table, layout, FitWeighting::Even, *groups, advice);
    // The three measurements take turns within each run, so all of them see the same state of the
    // machine.
    for (int i = 0; i < kRuns; ++i) {
        rows.measure([&] { AdviseDegrees(*table, layout, FitWeighting::Rows, *groups, advice); });
        even.measure([&] { AdviseDegrees(*table, layout, FitWeighting::Even, *groups, advice); });
        evenFit.measure(
            [&] { FitAtDegrees(*table, layout, kDefaultFitDegrees, FitWeighting::Even, *groups, coefficients); });
    }
    std::printf("median of %d runs, 3 channels                 wall ms   cpu ms\n", kRuns);
    Print("advice, rows weighting", rows);
    Print("advice, even weighting", even);
    Print("fit at degree 4, even weighting", evenFit);
    // Run once more with Rows weighting, so the advice printed below is that of the Rows case and
    // not the last Even run of the loop.
    AdviseDegrees(*table, layout, FitWeighting::Rows, *groups, advice);
    std::printf("%d temperatures, %d degrees of 0..79 outside the data\n", advice.groups, advice.coverage.outside());
    // The model puts three channels in the layout, so three lines follow, each with the
    // cross-validation RMS of degrees 0..4.
    for (int k = 0; k < layout.ChannelCount; ++k) {
        const DegreeAdvice& a = advice.channels[k];
        std::printf("channel %d: advice %d, cv rms %.4g %.4g %.4g %.4g %.4g\n", k, a.recommended, a.cvRms[0],
                    a.cvRms[1], a.cvRms[2], a.cvRms[3], a.cvRms[4]);
    }
    return 0;
}
