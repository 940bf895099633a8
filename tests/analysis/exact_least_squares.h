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

// The normal equations' sums of a set of rows: sum w x^k (k = 0..8) and
// sum w x^j y (j = 0..4). Doubles are dyadic rationals, so the inputs enter
// exactly; sums of rows taken off are those of the rows left.
struct ExactSums {
    std::array<mpq_class, 2 * 4 + 1> power;
    std::array<mpq_class, 5> moment;

    // Up to the powers a fit of `degree` needs.
    void add(double x, double y, const mpq_class& w, int degree = 4)
    {
        const mpq_class xi(x), yi(y);
        mpq_class term = w;
        for (int k = 0; k <= 2 * degree; ++k) {
            power[k] += term;
            if (k <= degree)
                moment[k] += term * yi;
            term *= xi;
        }
    }
    ExactSums operator-(const ExactSums& other) const
    {
        ExactSums rest = *this;
        for (std::size_t k = 0; k < power.size(); ++k)
            rest.power[k] -= other.power[k];
        for (std::size_t k = 0; k < moment.size(); ++k)
            rest.moment[k] -= other.moment[k];
        return rest;
    }

    // Gauss-Jordan on the (degree + 1) x (degree + 1) system, exact.
    ExactCoefficients solve(int degree) const
    {
        const int terms = degree + 1;
        std::array<std::array<mpq_class, 6>, 5> m;
        for (int r = 0; r < terms; ++r) {
            for (int c = 0; c < terms; ++c)
                m[r][c] = power[r + c];
            m[r][terms] = moment[r];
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
};

// Weighted when `w` is given: minimises sum w[i] (y[i] - p(x[i]))^2 with exact weights.
inline ExactCoefficients ExactPolyFit(const double* x, const double* y, const mpq_class* w, int n, int degree)
{
    ExactSums sums;
    for (int i = 0; i < n; ++i)
        sums.add(x[i], y[i], w ? w[i] : mpq_class(1), degree);
    return sums.solve(degree);
}

inline ExactCoefficients ExactPolyFit(const double* x, const double* y, int n, int degree)
{
    return ExactPolyFit(x, y, nullptr, n, degree);
}

// p(x) exactly.
inline mpq_class ExactValue(const ExactCoefficients& a, const mpq_class& x)
{
    mpq_class value;
    for (int j = 4; j >= 0; --j)
        value = value * x + a[j];
    return value;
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
