#pragma once
// The loaded data file: every numeric column of every row, as a whole number
// and as a double. Fixed capacity, allocated once for the run.

#include <array>
#include <cstdint>

namespace korvalix {

inline constexpr int kTableColumns = 32, kTableRows = 32767;

// Far too large for the stack (about 12.6 MB): create it with std::make_unique.
// Each column is contiguous so that a column can go straight to a plot or a fit.
// Never cleared: rows at and beyond RowCount keep whatever an earlier file left.
struct MeasurementTable {
    std::array<std::array<std::int32_t, kTableRows>, kTableColumns> Int;
    std::array<std::array<double, kTableRows>, kTableColumns> Real;
    std::uint16_t RowCount = 0;
};

}  // namespace korvalix
