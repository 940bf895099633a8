#include "analysis/degree_advice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/residual_drift.h"

namespace korvalix {

namespace {

// Every sum and solve runs in long double on the scaled temperature
// t = (x - centre) / halfWidth in [-1, 1], with the signal shifted by its mean:
// the normal equations of degree 4 then keep about 15 of their 19 digits.
using Real = long double;
constexpr int kTerms = kFitDegreeCount;
constexpr int kMoments = 2 * kMaxFitDegree + 1;
constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kAdviceMargin = 1.05;  // a lower degree within 5 % of the best is advised
constexpr double kSwingShare = 0.01;    // of the mean level: the least swing that counts

using Vector = std::array<Real, kTerms>;
using Lower = std::array<Vector, kTerms>;  // Cholesky factor, lower triangle

struct Scaling {
    Real centre = 0, halfWidth = 1;
    Real operator()(double x) const { return (x - centre) / halfWidth; }
};

// The normal equations of the whole run at one degree, factorised.
struct Normal {
    bool fits = false;       // the whole run determines this degree's fit
    bool leavesOut = false;  // and every run with one group left out does too
    int terms = 0;
    Lower l{};
};

struct Prepared {
    Scaling scaling;
    std::array<Normal, kTerms> normal;
};

Real GroupWeight(const TemperatureGroups& groups, int g, FitWeighting weighting)
{
    // Rows: the group stands for its rows, each weighing 1. Even: each of its
    // rows weighs 1 / rows, so the group weighs 1 whatever its size.
    return weighting == FitWeighting::Even ? Real(1) : Real(groups.size[g]);
}

Vector Powers(Real t, int terms)
{
    Vector v{};
    Real power = 1;
    for (int j = 0; j < terms; ++j) {
        v[j] = power;
        power *= t;
    }
    return v;
}

// A = L L^T for the Hankel matrix of the moments; false when not positive definite.
bool Factorise(const std::array<Real, kMoments>& moments, int terms, Lower& l)
{
    for (int i = 0; i < terms; ++i) {
        for (int j = 0; j <= i; ++j) {
            Real sum = moments[i + j];
            for (int k = 0; k < j; ++k)
                sum -= l[i][k] * l[j][k];
            if (i == j) {
                if (!(sum > 0))
                    return false;
                l[i][i] = std::sqrt(sum);
            } else {
                l[i][j] = sum / l[j][j];
            }
        }
    }
    return true;
}

void SolveLower(const Lower& l, int terms, Vector& v)
{
    for (int i = 0; i < terms; ++i) {
        Real sum = v[i];
        for (int k = 0; k < i; ++k)
            sum -= l[i][k] * v[k];
        v[i] = sum / l[i][i];
    }
}

void SolveLowerTransposed(const Lower& l, int terms, Vector& v)
{
    for (int i = terms - 1; i >= 0; --i) {
        Real sum = v[i];
        for (int k = i + 1; k < terms; ++k)
            sum -= l[k][i] * v[k];
        v[i] = sum / l[i][i];
    }
}

Real Evaluate(const Vector& c, int terms, Real t)
{
    Real value = 0;
    for (int j = terms - 1; j >= 0; --j)
        value = value * t + c[j];
    return value;
}

// The normal equations of the whole run for every degree, and for each degree
// whose leave-one-group-out fits all exist, each group's 1 / (1 - w h): h its
// leverage v^T A^-1 v. The prediction error of a fit without group g at the
// group's temperature is the whole run's residual there times that factor
// (A minus the group's w v v^T, by Sherman-Morrison).
Prepared Prepare(TemperatureGroups& groups, FitWeighting weighting)
{
    Prepared prepared;
    const int count = groups.count;
    if (count == 0)
        return prepared;
    const double low = groups.temperature[0], high = groups.temperature[count - 1];
    prepared.scaling.centre = Real(low) / 2 + Real(high) / 2;
    prepared.scaling.halfWidth = Real(high) / 2 - Real(low) / 2;
    if (prepared.scaling.halfWidth == 0)
        prepared.scaling.halfWidth = 1;

    std::array<Real, kMoments> moments{};
    for (int g = 0; g < count; ++g) {
        const Real t = prepared.scaling(groups.temperature[g]);
        Real term = GroupWeight(groups, g, weighting);
        for (Real& m : moments) {
            m += term;
            term *= t;
        }
    }
    for (int d = 0; d < kTerms; ++d) {
        Normal& normal = prepared.normal[d];
        normal.terms = d + 1;
        normal.fits = count >= d + 1 && Factorise(moments, normal.terms, normal.l);
        normal.leavesOut = normal.fits && count - 1 >= d + 1;
        if (!normal.leavesOut)
            continue;
        auto& factor = groups.leaveOutFactor[d];
        for (int g = 0; g < count; ++g) {
            Vector z = Powers(prepared.scaling(groups.temperature[g]), normal.terms);
            SolveLower(normal.l, normal.terms, z);
            Real h = 0;
            for (int j = 0; j < normal.terms; ++j)
                h += z[j] * z[j];
            const Real rest = 1 - GroupWeight(groups, g, weighting) * h;
            if (!(rest > 0)) {  // numerically the group is all that holds the fit
                normal.leavesOut = false;
                break;
            }
            factor[g] = static_cast<double>(1 / rest);
        }
    }
    return prepared;
}

struct Values {
    Real low = 0, high = 0, sum = 0;
    int count = 0;
    void add(Real v)
    {
        low = count ? std::min(low, v) : v;
        high = count ? std::max(high, v) : v;
        sum += v;
        ++count;
    }
};

// Whole degrees 0..kUploadedEntries-1 below / above the measured range.
int WholeDegreesBelow(double lowest)
{
    return static_cast<int>(std::clamp(std::ceil(lowest), 0.0, double(kUploadedEntries)));
}

int WholeDegreesAbove(double highest)
{
    return kUploadedEntries - static_cast<int>(std::clamp(std::floor(highest) + 1, 0.0, double(kUploadedEntries)));
}

// The swing of the degree-d fit `curve` against the straight line `line`
// (both of the shifted signal), as the header states.
void FindSwing(const Prepared& prepared, const TemperatureGroups& groups, const Vector& curve, int terms,
               const Vector& line, Real shift, DegreeAdvice& advice, int d)
{
    const Scaling& scaling = prepared.scaling;
    const double lowest = groups.temperature[0];
    const double highest = groups.temperature[groups.count - 1];
    Values inside;
    const double first = std::ceil(std::max(lowest, -kWholeDegreeLimit));
    const double last = std::floor(std::min(highest, kWholeDegreeLimit));
    for (double t = first; t <= last; ++t)
        inside.add(Evaluate(curve, terms, scaling(t)));
    if (inside.count == 0) {  // a range between two whole degrees: its ends
        inside.add(Evaluate(curve, terms, scaling(lowest)));
        inside.add(Evaluate(curve, terms, scaling(highest)));
    }
    const Real mean = inside.sum / inside.count + shift;
    const Real s = std::max(inside.high - inside.low, Real(kSwingShare) * std::abs(mean));
    for (int t = 0; t < kUploadedEntries; ++t) {
        const bool below = t < lowest;
        if (!below && !(t > highest))
            continue;
        const Real x = scaling(t);
        if (std::abs(Evaluate(curve, terms, x) - Evaluate(line, 2, x)) > s) {
            advice.swings[d] = true;
            (below ? advice.swingsBelow : advice.swingsAbove)[d] = true;
        }
    }
}

DegreeAdvice AdviseOne(const Prepared& prepared, TemperatureGroups& groups, const double* y, FitWeighting weighting)
{
    DegreeAdvice advice;
    const int rows = groups.rows, count = groups.count;
    if (!y || count == 0 || !std::all_of(y, y + rows, [](double v) { return std::isfinite(v); }))
        return advice;

    // Per group: the mean (shifted by the run's mean) and the squares about it.
    auto& mean = groups.sum;
    auto& squares = groups.squares;
    std::fill_n(mean.begin(), count, Real(0));
    std::fill_n(squares.begin(), count, Real(0));
    Real total = 0;
    for (int i = 0; i < rows; ++i) {
        mean[groups.groupOf[i]] += y[i];
        total += y[i];
    }
    const Real shift = total / rows;
    for (int g = 0; g < count; ++g)
        mean[g] /= groups.size[g];
    for (int i = 0; i < rows; ++i) {
        const Real d = y[i] - mean[groups.groupOf[i]];
        squares[groups.groupOf[i]] += d * d;
    }
    Real within = 0, spread = 0;
    for (int g = 0; g < count; ++g) {
        Real& m = mean[g];
        m -= shift;
        within += squares[g];
        spread += squares[g] + groups.size[g] * m * m;
    }
    const Real floor = kCvRoundingFloor * std::sqrt(spread / rows);

    std::array<Vector, kTerms> fit{};
    for (int d = 0; d < kTerms; ++d) {
        const Normal& normal = prepared.normal[d];
        if (!normal.fits)
            continue;
        Vector& c = fit[d];
        for (int g = 0; g < count; ++g) {
            const Vector v = Powers(prepared.scaling(groups.temperature[g]), normal.terms);
            const Real wm = GroupWeight(groups, g, weighting) * mean[g];
            for (int j = 0; j < normal.terms; ++j)
                c[j] += wm * v[j];
        }
        SolveLower(normal.l, normal.terms, c);
        SolveLowerTransposed(normal.l, normal.terms, c);
        if (!normal.leavesOut)
            continue;
        const auto& factor = groups.leaveOutFactor[d];
        Real sum = within;
        for (int g = 0; g < count; ++g) {
            const Real t = prepared.scaling(groups.temperature[g]);
            const Real e = (mean[g] - Evaluate(c, normal.terms, t)) * factor[g];
            sum += groups.size[g] * e * e;
        }
        const Real rms = std::sqrt(sum / rows);
        advice.cvRms[d] = rms < floor ? 0.0 : static_cast<double>(rms);
    }

    double best = kNoNumber;
    for (double v : advice.cvRms)
        if (std::isfinite(v) && (std::isnan(best) || v < best))
            best = v;
    for (int d = 0; d < kTerms && std::isfinite(best); ++d) {
        if (advice.cvRms[d] <= kAdviceMargin * best) {
            advice.recommended = d;
            break;
        }
    }

    if (prepared.normal[1].fits)
        for (int d = 2; d < kTerms; ++d)
            if (prepared.normal[d].fits)
                FindSwing(prepared, groups, fit[d], d + 1, fit[1], shift, advice, d);
    return advice;
}

}  // namespace

DegreeAdvice::DegreeAdvice()
{
    cvRms.fill(kNoNumber);
}

Coverage CoverageOf(const TemperatureGroups& groups)
{
    Coverage coverage;
    if (groups.count == 0)
        return coverage;
    coverage.any = true;
    coverage.lowest = groups.temperature[0];
    coverage.highest = groups.temperature[groups.count - 1];
    coverage.below = WholeDegreesBelow(coverage.lowest);
    coverage.above = WholeDegreesAbove(coverage.highest);
    return coverage;
}

void AdviseSignals(TemperatureGroups& groups, const double* const* series, int count, FitWeighting weighting,
                   DegreeAdvice* out)
{
    const Prepared prepared = Prepare(groups, weighting);
    for (int k = 0; k < count; ++k)
        out[k] = AdviseOne(prepared, groups, series[k], weighting);
}

void AdviseDegrees(const MeasurementTable& table, const ChannelLayout& layout, FitWeighting weighting,
                   TemperatureGroups& groups, RunAdvice& out)
{
    out = RunAdvice{};
    out.weighting = weighting;
    if (layout.TempColumn >= kTableColumns)
        return;
    const int rows = std::min<int>(table.RowCount, kTableRows);
    if (!GroupByTemperature(table.Real[layout.TempColumn].data(), rows, groups))
        return;
    out.groups = groups.count;
    out.coverage = CoverageOf(groups);
    const int channels = std::min<int>(layout.ChannelCount, kMaxChannels);
    std::array<const double*, kMaxChannels> series{};
    for (int k = 0; k < channels; ++k) {
        const int column = layout.ChannelColumn[k];
        series[k] = column < kTableColumns ? table.Real[column].data() : nullptr;
    }
    AdviseSignals(groups, series.data(), channels, weighting, out.channels.data());
}

FitDegrees AdvisedDegrees(const RunAdvice& advice, int channels)
{
    FitDegrees degrees = kDefaultFitDegrees;
    const int fallback = std::clamp(advice.groups - 1, 0, kMaxFitDegree);
    for (int k = 0; k < std::min(channels, kMaxChannels); ++k) {
        const int recommended = advice.channels[k].recommended;
        degrees[k] = recommended == kNoDegree ? fallback : recommended;
    }
    return degrees;
}

}  // namespace korvalix
