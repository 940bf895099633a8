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

namespace {

using namespace korvalix;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 41;
constexpr SensorModelCode kModel = 200;  // channels in columns 0..2, temperature in 10

std::string MakeMonitoringFile(const std::filesystem::path& folder)
{
    std::string text = "Data Monitoring Results\nbench run\nDATE TIME C00..C31 STATUS ALARM\n";
    std::uint64_t state = 12345;
    const auto noise = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state >> 33) % 9) - 4;
    };
    char line[512];
    for (int r = 0; r < kTableRows; ++r) {
        const int t = 10 + r * 90 / kTableRows;
        const double d = t - 25.0;
        const int seconds = r * 5;
        int n = std::snprintf(line, sizeof line, "2026-03-14 %02d:%02d:%02d", (9 + seconds / 3600) % 24,
                              seconds / 60 % 60, seconds % 60);
        for (int c = 0; c < 32; ++c) {
            int value = 0;
            if (c < 3)
                value = static_cast<int>(2000 + 400 * c + d * (4.2 - c + d * (-0.03 + d * 2e-4))) + noise();
            else if (c == 10)
                value = t;
            else
                value = 1000 + (r * 7 + c * 131) % 3000;
            n += std::snprintf(line + n, sizeof line - n, " %d", value);
        }
        std::snprintf(line + n, sizeof line - n, " OK 0\n");
        text += line;
    }
    const std::filesystem::path path = folder / "bench_monitoring.dat";
    std::ofstream(path, std::ios::binary) << text;
    std::printf("data file: %s, %.1f MB, %d rows x 32 columns\n", path.c_str(), text.size() / 1e6, kTableRows);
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

struct Timing {
    std::vector<double> wall, cpu;
};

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
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("korvalix-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = MakeMonitoringFile(folder);

    auto table = std::make_unique<MeasurementTable>();
    ChannelLayout layout;
    FitCoefficients coefficients;
    const std::array<int, 6> degrees{4, 4, 4, 4, 4, 4};
    const auto load = [&] {
        ApplySensorModel(kModel, layout);
        return ReadDataFile(path, kModel, layout, *table);
    };

    for (int i = 0; i < 3; ++i)  // page cache, buffer and table warm
        load();
    if (load().status != DataFileResult::Status::Loaded || table->RowCount != kTableRows) {
        std::printf("the bench file did not load\n");
        return 1;
    }

    Timing loadTime, fitTime, bothTime;
    const auto fit = [&] { FitChannels(*table, layout, degrees, coefficients); };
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
    std::printf("channel 0: a0..a4 = %.6g %.6g %.6g %.6g %.6g\n", coefficients[0][0], coefficients[0][1],
                coefficients[0][2], coefficients[0][3], coefficients[0][4]);
    std::filesystem::remove_all(folder);
    return 0;
}
