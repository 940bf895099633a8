/*
 * Formats CF tables, TL curves and fit coefficients as CSV text and writes it to a file
 * atomically. PerDegreeCsv gives the two per-degree tables one layout: a header, then a row for
 * each of the kCurvePoints degrees with one cell per channel. The two tables differ only in how a
 * cell is written. The channel count is first clamped to 0..kMaxChannels, so curves[k] never
 * indexes past the arrays.
 */
#include "records/table_export.h"

#include "records/number_text.h"
#include "storage/safe_write.h"

#include <algorithm>
#include <cmath>

namespace korvalix {

namespace {

int Clamped(int channels)
{
    // A negative count gives a header of "degree" alone with no channel columns. A count above
    // kMaxChannels stops at the array size.
    return std::clamp(channels, 0, kMaxChannels);
}

void AppendHeader(std::string& out, int channels)
{
    out += "degree";
    for (int k = 0; k < channels; ++k)
        out += ",CH" + std::to_string(k);
    out += '\n';
}

void AppendReal(std::string& out, double value)
{
    // A NaN or infinite value leaves the cell empty. The comma before it is still written, so the
    // columns stay aligned.
    if (std::isfinite(value))
        AppendNumber(out, value);
}

}  // namespace

namespace {

// One row per degree, one column per channel, each value written by `cell`.
template <typename Curves, typename Cell>
std::string PerDegreeCsv(const Curves& curves, int channels, Cell cell)
{
    channels = Clamped(channels);
    std::string out;
    AppendHeader(out, channels);
    for (int i = 0; i < kCurvePoints; ++i) {
        AppendNumber(out, i);
        for (int k = 0; k < channels; ++k) {
            out += ',';
            cell(out, curves[k][i]);
        }
        out += '\n';
    }
    return out;
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view text, bool first)
{
    if (!first)
        out += ',';
    // Example: a value without comma, quote or line end, such as 12.5, is copied as it is. The
    // text he said "hi" becomes "he said ""hi""".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

std::string CfTablesCsv(const CfTables& cf, int channels)
{
    return PerDegreeCsv(cf, channels, [](std::string& out, std::uint16_t v) { AppendNumber(out, v); });
}

std::string TlCurvesCsv(const TlCurves& tl, int channels)
{
    return PerDegreeCsv(tl, channels, [](std::string& out, double v) { AppendReal(out, v); });
}

std::string CoefficientsCsv(const FitCoefficients& coefficients, int channels)
{
    channels = Clamped(channels);
    std::string out = "channel,a0,a1,a2,a3,a4\n";
    for (int k = 0; k < channels; ++k) {
        AppendNumber(out, k);
        // Each row holds one value per element of coefficients[k], each written the same way as a
        // TL value.
        for (const double a : coefficients[k]) {
            out += ',';
            AppendReal(out, a);
        }
        out += '\n';
    }
    return out;
}

Status WriteCsvFile(const std::string& path, const std::string& text)
{
    return WriteFileAtomically(path, text);
}

}  // namespace korvalix
