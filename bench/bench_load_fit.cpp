// Load and fit of a full-size monitoring file: 32767 rows x 32 columns (about
// 6 MB), three channels fitted at degree 4. Prints median times; never fails.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "analysis/data_reader.h"
#include "analysis/fit.h"
#include "bench/monitoring_file.h"

namespace {

using namespace korvalix;
using Clock = std::chrono::steady_clock;

// An odd count, so Median picks a single middle value, the 21st.
constexpr int kRuns = 41;
constexpr SensorModelCode kModel = 200;  // channels in columns 0..2, temperature in 10

// Writes kTableRows rows into folder and returns the path. The size in bytes is printed as MB by
// dividing by 1e6.
std::string MakeMonitoringFile(const std::filesystem::path& folder)
{
    const std::filesystem::path path = folder / "bench_monitoring.dat";
    const std::size_t size = bench::WriteMonitoringFile(path, kTableRows);
    std::printf("data file: %s, %.1f MB, %d rows x 32 columns\n", path.c_str(), size / 1e6, kTableRows);
    return path.string();
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Processor time of this thread: on a busy machine it leaves out the time the
// bench spends waiting for a core, which wall time counts.
double CpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Wall and processor times per run; the same index in both vectors is the same run.
struct Timing {
    std::vector<double> wall, cpu;
};

// Reads both clocks around work. Wall time includes waiting for a core; processor time covers this
// thread only.
template <typename Work>
void Measure(Timing& timing, Work&& work)
{
    const double cpu0 = CpuMs();
    const auto wall0 = Clock::now();
    work();
    timing.wall.push_back(Ms(Clock::now() - wall0));
    timing.cpu.push_back(CpuMs() - cpu0);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main()
{
    // The folder is named by process id, so two benches running at once do not share a file. It is
    // removed at the end.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("korvalix-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = MakeMonitoringFile(folder);

    auto table = std::make_unique<MeasurementTable>();
    ChannelLayout layout;
    FitCoefficients coefficients;
    const std::array<int, 6> degrees{4, 4, 4, 4, 4, 4};
    // The model is applied again before every read, so each load starts from a fresh layout and
    // reuses the same table.
    const auto load = [&] {
        ApplySensorModel(kModel, layout);
        return ReadDataFile(path, kModel, layout, *table);
    };

    for (int i = 0; i < 3; ++i)  // page cache, buffer and table warm
        load();
    // One more load is checked: it must report Loaded and fill all kTableRows rows.
    if (load().status != DataFileResult::Status::Loaded || table->RowCount != kTableRows) {
        std::printf("the bench file did not load\n");
        return 1;
    }

    Timing loadTime, fitTime, bothTime;
    const auto fit = [&] { FitChannels(*table, layout, degrees, coefficients); };
    // Load and fit alternate, so each fit works on a freshly loaded table. The combined time is
    // measured in its own loop.
    for (int i = 0; i < kRuns; ++i) {
        Measure(loadTime, load);
        Measure(fitTime, fit);
    }
    for (int i = 0; i < kRuns; ++i)
        Measure(bothTime, [&] {
            load();
            fit();
        });

    std::printf("median of %d runs       load     fit (3 channels, degree 4)   load+fit\n", kRuns);
    std::printf("  wall time, ms      %7.2f  %7.2f                      %7.2f\n", Median(loadTime.wall),
                Median(fitTime.wall), Median(bothTime.wall));
    std::printf("  processor time, ms %7.2f  %7.2f                      %7.2f\n", Median(loadTime.cpu),
                Median(fitTime.cpu), Median(bothTime.cpu));
    // Prints channel 0's coefficients, which shows the fit produced values.
    std::printf("channel 0: a0..a4 = %.6g %.6g %.6g %.6g %.6g\n", coefficients[0][0], coefficients[0][1],
                coefficients[0][2], coefficients[0][3], coefficients[0][4]);
    std::filesystem::remove_all(folder);
    return 0;
}
