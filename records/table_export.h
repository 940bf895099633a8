#pragma once
// The tables as CSV files for spreadsheets and audits: CF tables, TL curves
// and coefficients. The command-line tool prints the same text (one code
// path); files are replaced atomically (storage/safe_write.h).

#include "analysis/curves.h"
#include "analysis/fit.h"
#include "core/status.h"

#include <string>
#include <string_view>

namespace korvalix {

// "degree,CH0,...,CHn-1", then one row per degree 0..99 (1024 = 1.0).
std::string CfTablesCsv(const CfTables& cf, int channels);
// "degree,CH0,...", one row per degree 0..99, each value the shortest text
// that reads back as the same double (empty when not finite).
std::string TlCurvesCsv(const TlCurves& tl, int channels);
// "channel,a0,a1,a2,a3,a4", one row per channel, a0 the constant.
std::string CoefficientsCsv(const FitCoefficients& coefficients, int channels);

// Appends one CSV field, preceded by a comma unless it is the row's first:
// as it is, or in double quotes (quotes doubled) when it holds a comma, a
// quote or a line end.
void AppendCsvField(std::string& out, std::string_view text, bool first = false);

// Writes `text` to `path` atomically; not done: CannotWrite, with why.
Status WriteCsvFile(const std::string& path, const std::string& text);

}  // namespace korvalix
