#pragma once
// Temperature runs for the fit and advice tests: drifting channels over a
// temperature ramp with deterministic noise.

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace korvalix::testing {

// Deterministic noise on every platform: a 64-bit LCG, three uniforms summed.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state_(seed) {}
    double operator()(double amplitude)
    {
        double sum = 0.0;
        for (int i = 0; i < 3; ++i) {
            state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
            sum += static_cast<double>(state_ >> 11) / 9007199254740992.0;
        }
        return (sum - 1.5) * amplitude;
    }

private:
    std::uint64_t state_;
};

struct Drift {
    double level, slope, curve, cubic, quartic;  // around 25 degrees
    double At(double t) const
    {
        const double d = t - 25.0;
        return level + d * (slope + d * (curve + d * (cubic + d * quartic)));
    }
};

struct TemperatureRun {
    std::string name;
    std::vector<double> x;
    std::vector<std::vector<double>> channels;
};

// A temperature run: `rows` rows from `from` to `to` degrees, whole degrees as
// the sensor reports them unless `fractional`, signals rounded to whole counts
// unless `fractional`.
inline TemperatureRun MakeRun(std::string name, int rows, double from, double to, bool fractional,
                              std::vector<Drift> drifts, double noise, std::uint64_t seed)
{
    Noise random(seed);
    TemperatureRun run{std::move(name), {}, std::vector<std::vector<double>>(drifts.size())};
    for (int i = 0; i < rows; ++i) {
        double t = from + (to - from) * i / (rows - 1);
        t = fractional ? std::round(t * 100.0 + random(30.0)) / 100.0 : std::floor(t);
        run.x.push_back(t);
        for (std::size_t k = 0; k < drifts.size(); ++k) {
            const double y = drifts[k].At(t) + random(noise);
            run.channels[k].push_back(fractional ? y : std::round(y));
        }
    }
    return run;
}

inline const std::vector<Drift> kThreeChannels = {
    {2000.0, 4.2, -0.031, 2.4e-4, -1.1e-6},
    {1500.0, -2.7, 0.012, -9.0e-5, 6.0e-7},
    {3100.0, 1.1, -0.052, 3.3e-4, -2.6e-6},
};

inline void PrintTo(const TemperatureRun& run, std::ostream* os)
{
    *os << run.name << ", " << run.x.size() << " rows";
}

inline std::vector<TemperatureRun> RealisticRuns()
{
    return {
        MakeRun("HeatingRun10To80", 600, 10.0, 80.9, false, kThreeChannels, 8.0, 1),
        MakeRun("HotRun20To99", 2000, 20.0, 99.9, false, kThreeChannels, 12.0, 2),
        MakeRun("FullRange0To99", 5000, 0.0, 99.9, false, kThreeChannels, 6.0, 3),
        MakeRun("FractionalTemperatures", 1500, 10.0, 99.0, true, kThreeChannels, 5.0, 4),
        MakeRun("ShortRun", 40, 30.0, 70.0, false, kThreeChannels, 3.0, 5),
        MakeRun("QuietSensor", 800, 15.0, 95.0, false, {{1024.0, 0.05, 0.0, 0.0, 0.0}}, 0.8, 6),
    };
}

}  // namespace korvalix::testing
