#pragma once
// The rows of a run grouped by temperature value: what even weighting and the
// degree advice (degree_advice.h) stand on. Nothing here allocates.

#include <array>
#include <cstdint>

#include "analysis/fit.h"
#include "analysis/measurement_table.h"

namespace korvalix {

inline constexpr int kFitDegreeCount = kMaxFitDegree + 1;  // degrees 0..4

// Rows with the same temperature value form one group. Holds the scratch space
// of the degree advice as well. About 3 MB: create it with std::make_unique,
// once, and use it for one run at a time.
struct TemperatureGroups {
    int rows = 0;   // rows grouped
    int count = 0;  // groups (distinct temperature values); 0 when a temperature is not finite
    std::array<double, kTableRows> temperature;    // per group, ascending
    std::array<std::int32_t, kTableRows> size;     // rows per group
    std::array<std::int32_t, kTableRows> groupOf;  // per row: its group
    std::array<double, kTableRows> evenWeight;     // per row: 1 / rows of its group

    // Scratch of the degree advice: per group sums of one signal, and per
    // degree each group's 1 / (1 - leverage) in the fit of the whole run.
    std::array<long double, kTableRows> sum, squares;
    std::array<std::array<double, kTableRows>, kFitDegreeCount> leaveOutFactor;
};

// Groups rows 0..n-1 by their temperature x[i] (0 and -0 are one value). A
// temperature that is not a finite number leaves count 0 and returns false.
bool GroupByTemperature(const double* x, int n, TemperatureGroups& groups);

// The row weights of a weighting for PolyFit / FitChannels: null for Rows,
// the grouped rows' even weights for Even.
const double* RowWeights(const TemperatureGroups& groups, FitWeighting weighting);

// "rows" or "even", as the command line and the records name them.
const char* WeightingName(FitWeighting weighting);

}  // namespace korvalix
