#pragma once
// Monitoring-program data files for the benchmarks: `rows` rows x 32 columns,
// channels in columns 0..2 drifting over 10..100 degrees, temperature in
// column 10 (model 200), a little noise. Deterministic.

#include <filesystem>
#include <string>

namespace korvalix::bench {

// Writes the file and returns its size in bytes.
std::size_t WriteMonitoringFile(const std::filesystem::path& path, int rows, unsigned seed = 12345);

// A model 200 temperature run: 11 whole numbers per row over 10..80 degrees,
// temperature in column 10, channels 0..2 drifting with a little noise.
// Writes the file and returns its size in bytes.
std::size_t WriteTemperatureRun(const std::filesystem::path& path, int rows);

}  // namespace korvalix::bench
