/*
 * Sorts and deduplicates the row temperatures into ascending groups, then gives each row its group
 * index and an even weight of one over its group's size; RowWeights hands those weights to a fit
 * only for Even weighting, so each temperature counts the same however many rows it has.
 */
#include "analysis/temperature_groups.h"

#include <algorithm>
#include <cmath>

namespace korvalix {

bool GroupByTemperature(const double* x, int n, TemperatureGroups& groups)
{
    groups.rows = std::clamp(n, 0, kTableRows);
    // Cleared first so that a non-finite temperature, which returns before the end, leaves count
    // at 0.
    groups.count = 0;
    const int rows = groups.rows;
    // Runs of equal temperatures (the usual file) are copied once each, so the
    // sort sees about one value per distinct temperature.
    double* const distinct = groups.temperature.data();
    int kept = 0;
    for (int i = 0; i < rows; ++i) {
        if (!std::isfinite(x[i]))
            return false;
        if (kept == 0 || x[i] != distinct[kept - 1])
            distinct[kept++] = x[i];
    }
    std::sort(distinct, distinct + kept);
    const int count = static_cast<int>(std::unique(distinct, distinct + kept) - distinct);
    std::fill_n(groups.size.begin(), count, 0);
    int group = 0;
    for (int i = 0; i < rows; ++i) {
        // The previous row's group is kept while the value repeats, so the binary search runs only
        // where the temperature changes: with x = 20, 20, 25, 20 the groups are {20, 25} and the
        // search runs at rows 2 and 3 only.
        if (x[i] != distinct[group])
            group = static_cast<int>(std::lower_bound(distinct, distinct + count, x[i]) - distinct);
        groups.groupOf[i] = group;
        ++groups.size[group];
    }
    // Done after all rows are counted, since a group's size is final only then; a group of 4 rows
    // gives each of them 0.25.
    for (int i = 0; i < rows; ++i)
        groups.evenWeight[i] = 1.0 / groups.size[groups.groupOf[i]];
    groups.count = count;
    return true;
}

const double* RowWeights(const TemperatureGroups& groups, FitWeighting weighting)
{
    return weighting == FitWeighting::Even ? groups.evenWeight.data() : nullptr;
}

const char* WeightingName(FitWeighting weighting)
{
    return weighting == FitWeighting::Even ? "even" : "rows";
}

}  // namespace korvalix
