/*
 * Compares each channel's drift polynomial with its measured rows: each row's signal minus the
 * polynomial at that row's temperature is squared and summed for the RMS and tracked for the
 * largest absolute difference.
 */
#include "analysis/fit_residuals.h"

#include <algorithm>
#include <cmath>

namespace korvalix {

void FitResiduals(const MeasurementTable& table, const ChannelLayout& layout, const FitCoefficients& coefficients,
                  std::array<FitResidual, kMaxChannels>& out)
{
    out = {};
    const int rows = std::min<int>(table.RowCount, kTableRows);
    // Returning here keeps the division by rows below from dividing by zero; out is already all
    // zeros.
    if (rows == 0 || layout.TempColumn >= kTableColumns)
        return;
    const double* x = table.Real[layout.TempColumn].data();
    const int channels = std::min<int>(layout.ChannelCount, kMaxChannels);
    for (int k = 0; k < channels; ++k) {
        const int column = layout.ChannelColumn[k];
        if (column >= kTableColumns)
            continue;
        const double* y = table.Real[column].data();
        const Coefficients& a = coefficients[k];
        double squares = 0.0, largest = 0.0;
        for (int i = 0; i < rows; ++i) {
            const double t = x[i];
            const double r = y[i] - (a[0] + t * (a[1] + t * (a[2] + t * (a[3] + t * a[4]))));
            squares += r * r;
            largest = std::max(largest, std::abs(r));
        }
        // Example: residuals 3 and -4 over two rows give rms sqrt(25 / 2), about 3.54, and max 4.
        out[k] = {std::sqrt(squares / rows), largest};
    }
}

}  // namespace korvalix
