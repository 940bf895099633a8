#include "analysis/fit.h"

#include <Eigen/Core>
#include <Eigen/QR>
#include <algorithm>
#include <cmath>

namespace korvalix {

namespace {

// Powers of the raw temperature (up to 99^4 against 1) make the least-squares
// problem far too ill-conditioned for double normal equations. The fit is
// therefore solved by QR in the scaled variable t = (x - centre) / halfWidth,
// which lies in [-1, 1], converted to the power basis, and then polished by
// iterative refinement whose residuals are taken in long double against the
// power-basis coefficients themselves.

constexpr int kMaxTerms = kMaxFitDegree + 1;
constexpr int kChunkRows = 256;
constexpr int kRefinementSteps = 1;

using Real = long double;
using Terms = std::array<Real, kMaxTerms>;

// Rows of [basis | y] gathered before each fold into the triangle: a chunk and
// the triangle itself. Fixed capacity, so the QR never touches the heap.
constexpr int kStackRows = kChunkRows + kMaxTerms + 1;
using Triangle = Eigen::Matrix<double, kMaxTerms + 1, kMaxTerms + 1>;

struct Scaling {
    double centre = 0.0;
    double halfWidth = 1.0;
};

// False when the points cannot determine `terms` coefficients, or a weight is
// not a finite number above 0.
bool ExaminePoints(const double* x, const double* y, const double* w, int n, int terms, Scaling& scaling)
{
    if (n <= 0)
        return false;
    std::array<double, kMaxTerms> distinct{};
    int found = 0;
    double low = x[0], high = x[0];
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            return false;
        if (w && !(w[i] > 0.0 && std::isfinite(w[i])))
            return false;
        low = std::min(low, x[i]);
        high = std::max(high, x[i]);
        if (found < terms && std::find(distinct.begin(), distinct.begin() + found, x[i]) == distinct.begin() + found)
            distinct[found++] = x[i];
    }
    if (found < terms)
        return false;
    // Halves first: the plain sum could overflow for extreme values.
    scaling.centre = low / 2 + high / 2;
    scaling.halfWidth = high / 2 - low / 2;
    if (scaling.halfWidth == 0.0)  // one distinct x, degree 0
        scaling.halfWidth = 1.0;
    return true;
}

// Householder QR of [basis | y], fed 256 rows at a time: after each chunk only
// the square triangle is kept and the next chunk is stacked below it. Returns
// that triangle: R in the leading terms x terms block, Q^T y beside it.
// With weights, row i is multiplied by sqrt(w[i]) (weighted least squares).
// The column count is fixed at compile time so that Eigen unrolls the work.
template <int columns, bool weighted>
Triangle TriangulariseWith(const double* x, const double* y, const double* w, int n, const Scaling& scaling)
{
    constexpr int terms = columns - 1;
    using Stack = Eigen::Matrix<double, Eigen::Dynamic, columns, Eigen::ColMajor, kStackRows, columns>;
    using Rows = Eigen::Ref<Eigen::Matrix<double, Eigen::Dynamic, columns>, 0, Eigen::OuterStride<>>;
    Stack stack(kStackRows, columns);
    int used = 0;
    const auto reduce = [&] {
        Rows rows = stack.topRows(used);
        const Eigen::HouseholderQR<Rows> inPlace(rows);  // R lands in the upper triangle
        const int kept = std::min(used, columns);
        stack.topRows(kept).template triangularView<Eigen::StrictlyLower>().setZero();
        used = kept;
    };
    const double inverseWidth = 1.0 / scaling.halfWidth;
    for (int i = 0; i < n; ++i) {
        const double t = (x[i] - scaling.centre) * inverseWidth;
        double power = 1.0;
        for (int j = 0; j < terms; ++j) {
            stack(used, j) = power;
            power *= t;
        }
        stack(used, terms) = y[i];
        if constexpr (weighted)
            stack.row(used) *= std::sqrt(w[i]);
        if (++used == kStackRows)
            reduce();
    }
    reduce();
    Triangle triangle = Triangle::Zero();
    triangle.topLeftCorner(used, columns) = stack.topRows(used);
    return triangle;
}

template <bool weighted>
Triangle Triangularise(const double* x, const double* y, const double* w, int n, int terms, const Scaling& scaling)
{
    switch (terms) {
        case 1:
            return TriangulariseWith<2, weighted>(x, y, w, n, scaling);
        case 2:
            return TriangulariseWith<3, weighted>(x, y, w, n, scaling);
        case 3:
            return TriangulariseWith<4, weighted>(x, y, w, n, scaling);
        case 4:
            return TriangulariseWith<5, weighted>(x, y, w, n, scaling);
        default:
            return TriangulariseWith<6, weighted>(x, y, w, n, scaling);
    }
}

// Solves R v = w (upper triangular, terms x terms).
Terms SolveUpper(const Triangle& r, const Terms& w, int terms)
{
    Terms v{};
    for (int i = terms - 1; i >= 0; --i) {
        Real sum = w[i];
        for (int j = i + 1; j < terms; ++j)
            sum -= r(i, j) * v[j];
        v[i] = sum / r(i, i);
    }
    return v;
}

// Solves R^T v = w.
Terms SolveLowerTransposed(const Triangle& r, const Terms& w, int terms)
{
    Terms v{};
    for (int i = 0; i < terms; ++i) {
        Real sum = w[i];
        for (int j = 0; j < i; ++j)
            sum -= r(j, i) * v[j];
        v[i] = sum / r(i, i);
    }
    return v;
}

// sum_k b_k ((x - c) / s)^k rewritten as sum_j a_j x^j.
Terms ToPowerBasis(const Terms& b, const Scaling& scaling, int terms)
{
    Terms a{};
    const Real shift = -static_cast<Real>(scaling.centre);
    Real scale = 1;  // s^-k
    for (int k = 0; k < terms; ++k) {
        // (x + shift)^k = sum_j C(k, j) x^j shift^(k - j), walked from j = k down.
        Real term = b[k] * scale;
        for (int j = k; j >= 0; --j) {
            a[j] += term;
            term = term * shift * j / (k - j + 1);
        }
        scale /= scaling.halfWidth;
    }
    return a;
}

// B^T W (y - p(x)) in the scaled basis (W the weights, or 1), with p in the
// power basis (a beyond the degree is 0). The residuals are taken in long double, where they keep their
// digits beside signals in the thousands, then rounded: as small numbers they
// lose nothing that matters. Two loops per chunk, so that the polynomial's
// chain of operations does not hold up the sums; those run in long double.
template <bool weighted>
Terms ScaledGradient(const double* x, const double* y, const double* w, int n, const Scaling& scaling,
                     const Coefficients& a)
{
    const Real a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4];
    const double inverseWidth = 1.0 / scaling.halfWidth;
    Terms gradient{};
    std::array<double, kChunkRows> residual;
    for (int begin = 0; begin < n; begin += kChunkRows) {
        const int count = std::min(kChunkRows, n - begin);
        const double* const xs = x + begin;
        const double* const ys = y + begin;
        for (int i = 0; i < count; ++i) {
            const Real xi = xs[i];
            residual[i] = static_cast<double>(ys[i] - ((((a4 * xi + a3) * xi + a2) * xi + a1) * xi + a0));
        }
        Real g0 = 0, g1 = 0, g2 = 0, g3 = 0, g4 = 0;
        for (int i = 0; i < count; ++i) {
            const Real t = (xs[i] - scaling.centre) * inverseWidth;
            Real term = residual[i];
            if constexpr (weighted)
                term *= w[begin + i];
            g0 += term;
            term *= t;
            g1 += term;
            term *= t;
            g2 += term;
            term *= t;
            g3 += term;
            term *= t;
            g4 += term;
        }
        gradient[0] += g0;
        gradient[1] += g1;
        gradient[2] += g2;
        gradient[3] += g3;
        gradient[4] += g4;
    }
    return gradient;
}

template <bool weighted>
Coefficients Fit(const double* x, const double* y, const double* w, int n, int degree)
{
    Coefficients result{};
    const int terms = std::clamp(degree, 0, kMaxFitDegree) + 1;
    Scaling scaling;
    if (!ExaminePoints(x, y, w, n, terms, scaling))
        return result;

    const Triangle r = Triangularise<weighted>(x, y, w, n, terms, scaling);
    for (int i = 0; i < terms; ++i)
        if (!(std::abs(r(i, i)) > 0.0))
            return result;

    Terms qty{};
    for (int i = 0; i < terms; ++i)
        qty[i] = r(i, terms);
    const Terms first = ToPowerBasis(SolveUpper(r, qty, terms), scaling, terms);
    for (int j = 0; j < terms; ++j)
        result[j] = static_cast<double>(first[j]);

    // Corrections from the seminormal equations R^T R d = B^T residual, the
    // residual being that of the double coefficients actually returned.
    for (int step = 0; step < kRefinementSteps; ++step) {
        const Terms gradient = ScaledGradient<weighted>(x, y, w, n, scaling, result);
        const Terms d = ToPowerBasis(SolveUpper(r, SolveLowerTransposed(r, gradient, terms), terms), scaling, terms);
        for (int j = 0; j < terms; ++j)
            result[j] = static_cast<double>(result[j] + d[j]);
    }

    for (double c : result)
        if (!std::isfinite(c))
            return Coefficients{};
    return result;
}

}  // namespace

Coefficients PolyFit(const double* x, const double* y, int n, int degree)
{
    return Fit<false>(x, y, nullptr, n, degree);
}

Coefficients PolyFit(const double* x, const double* y, const double* weights, int n, int degree)
{
    return weights ? Fit<true>(x, y, weights, n, degree) : Fit<false>(x, y, nullptr, n, degree);
}

void FitChannels(const MeasurementTable& table, const ChannelLayout& layout, const std::array<int, 6>& degrees,
                 FitCoefficients& out)
{
    FitChannels(table, layout, degrees, nullptr, out);
}

void FitChannels(const MeasurementTable& table, const ChannelLayout& layout, const std::array<int, 6>& degrees,
                 const double* weights, FitCoefficients& out)
{
    for (auto& channel : out)
        channel.fill(0.0);
    if (layout.TempColumn >= kTableColumns)
        return;
    const int channels = std::min<int>(layout.ChannelCount, kMaxChannels);
    const int rows = std::min<int>(table.RowCount, kTableRows);
    const double* temperatures = table.Real[layout.TempColumn].data();
    for (int k = 0; k < channels; ++k) {
        const int column = layout.ChannelColumn[k];
        if (column < kTableColumns)
            out[k] = PolyFit(temperatures, table.Real[column].data(), weights, rows, degrees[k]);
    }
}

}  // namespace korvalix
