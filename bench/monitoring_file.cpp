/*
 * Writes synthetic monitoring-program data files as text and returns their size in bytes.
 * WriteMonitoringFile builds the whole file in one string: three header lines, then one row per
 * call of the loop with a timestamp five seconds after the last and 32 whole numbers. Columns 0..2
 * follow a cubic in temperature plus small noise from a seeded generator, column 10 is the
 * temperature, and the rest follow a fixed pattern. WriteTemperatureRun does the same for a
 * shorter layout, with normally distributed noise from a fixed seed. The same arguments give the
 * same file, written in one go at the end.
 */
#include "bench/monitoring_file.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace korvalix::bench {

std::size_t WriteMonitoringFile(const std::filesystem::path& path, int rows, unsigned seed)
{
    std::string text = "Data Monitoring Results\nbench run\nDATE TIME C00..C31 STATUS ALARM\n";
    std::uint64_t state = seed;
    const auto noise = [&state] {
        // A linear congruential step on 64 unsigned bits, where overflow wraps by definition; bits
        // 33 and up, taken modulo 9 and shifted, give noise in -4..4.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state >> 33) % 9) - 4;
    };
    char line[512];
    for (int r = 0; r < rows; ++r) {
        // Integer division makes t climb from 10 toward 100 without reaching it: with 1000 rows,
        // row 500 gives 10 + 45 = 55.
        const int t = 10 + r * 90 / rows;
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
            // n adds up the bytes written so far; 32 values of a few digits each plus the
            // timestamp stay well inside the 512-byte line.
            n += std::snprintf(line + n, sizeof line - n, " %d", value);
        }
        std::snprintf(line + n, sizeof line - n, " OK 0\n");
        text += line;
    }
    // Binary mode writes the newlines unchanged; the temporary stream closes at the end of the
    // statement.
    std::ofstream(path, std::ios::binary) << text;
    return text.size();
}

std::size_t WriteTemperatureRun(const std::filesystem::path& path, int rows)
{
    std::string text = "Temperature run\nDATE TIME CH0 CH1 CH2 C3 C4 C5 C6 C7 C8 C9 TEMP STATE\n";
    text.reserve(static_cast<std::size_t>(rows) * 80);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 3.0);
    char line[160];
    for (int r = 0; r < rows; ++r) {
        // t runs from 10 up to just below 80; the minutes and seconds come from the row number
        // alone, so the times repeat after 3600 rows.
        const double t = 10.0 + 70.0 * r / rows;
        std::snprintf(line, sizeof line, "2026-03-14 09:%02d:%02d %d %d %d 1 2 3 4 5 6 7 %d OK\n", r / 60 % 60, r % 60,
                      static_cast<int>(2000 - 4.0 * t + 0.02 * t * t + noise(rng)),
                      static_cast<int>(1500 + 2.5 * t + noise(rng)),
                      static_cast<int>(3000 - 0.001 * t * t * t + noise(rng)), static_cast<int>(t));
        text += line;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    return text.size();
}

}  // namespace korvalix::bench
