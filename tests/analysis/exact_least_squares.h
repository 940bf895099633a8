#pragma once
// Exact least squares for checking the fit: the normal equations built and
// solved in rational arithmetic, so the only rounding is the final one.

#include <gmpxx.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "analysis/fit.h"

namespace korvalix::testing {

using ExactCoefficients = std::array<mpq_class, 5>;

// Doubles are dyadic rationals, so the inputs enter exactly.
inline ExactCoefficients ExactPolyFit(const double* x, const double* y, int n, int degree)
{
    const int terms = degree + 1;
    std::array<mpq_class, 2 * 4 + 1> powerSums;  // sum x^k
    std::array<mpq_class, 5> momentSums;         // sum x^j y
    for (int i = 0; i < n; ++i) {
        const mpq_class xi(x[i]), yi(y[i]);
        mpq_class power(1);
        for (int k = 0; k <= 2 * degree; ++k) {
            powerSums[k] += power;
            if (k < terms)
                momentSums[k] += power * yi;
            power *= xi;
        }
    }
    // Gauss-Jordan on the terms x terms system, exact.
    std::array<std::array<mpq_class, 6>, 5> m;
    for (int r = 0; r < terms; ++r) {
        for (int c = 0; c < terms; ++c)
            m[r][c] = powerSums[r + c];
        m[r][terms] = momentSums[r];
    }
    for (int col = 0; col < terms; ++col) {
        int pivot = col;
        while (pivot < terms && m[pivot][col] == 0)
            ++pivot;
        if (pivot == terms)
            throw std::runtime_error("singular normal equations");
        std::swap(m[col], m[pivot]);
        for (int r = 0; r < terms; ++r) {
            if (r == col || m[r][col] == 0)
                continue;
            const mpq_class factor = m[r][col] / m[col][col];
            for (int c = col; c <= terms; ++c)
                m[r][c] -= factor * m[col][c];
        }
    }
    ExactCoefficients a;
    for (int r = 0; r < terms; ++r)
        a[r] = m[r][terms] / m[r][r];
    return a;
}

// Correctly rounded (get_d truncates).
inline double NearestDouble(const mpq_class& q)
{
    const double truncated = q.get_d();
    double best = truncated;
    for (double candidate : {std::nextafter(truncated, -INFINITY), std::nextafter(truncated, INFINITY)}) {
        const mpq_class distance = abs(mpq_class(candidate) - q);
        if (distance < abs(mpq_class(best) - q))
            best = candidate;
    }
    return best;
}

inline Coefficients Rounded(const ExactCoefficients& exact)
{
    Coefficients a{};
    for (std::size_t j = 0; j < a.size(); ++j)
        a[j] = NearestDouble(exact[j]);
    return a;
}

}  // namespace korvalix::testing
