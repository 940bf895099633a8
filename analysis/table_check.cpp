/*
 * Checks TL curves and set-point values for entries that cannot become working CF factors, and
 * words the findings for the technician. FindUnusableTable stops at the first channel and entry
 * that can never go out. FindSuspectEntries marks every entry whose quotient of set-point value
 * times 1024 over TL would not truncate to a usable 16-bit factor. DescribeSuspectEntries turns
 * those marks into lines, one per run of equal cause. Channel and entry counts are clamped to the
 * arrays before any indexing.
 */
#include "analysis/table_check.h"

#include <algorithm>
#include <cmath>

namespace korvalix {

UnusableTable FindUnusableTable(const TlCurves& curves, std::uint16_t setPointTemperature, int channelCount,
                                int valueCount)
{
    const int channels = std::clamp(channelCount, 0, static_cast<int>(curves.size()));
    const int values = std::clamp(valueCount, 0, kCurvePoints);
    // The same clamping as in UnnarrowedSetPointValue, so both read the same TL entry.
    const std::uint16_t setPoint = ClampSetPointTemperature(setPointTemperature);
    for (int k = 0; k < channels; ++k) {
        const double s = curves[k][setPoint];
        if (!std::isfinite(s))
            return {k, "the set-point value (TL at " + std::to_string(setPoint) + " \u00B0C) is not a finite number"};
        // Values beyond these bounds do not fit 32 bits after truncation: -2147483648.5 still
        // truncates to -2147483648, which fits, so the lower bound is one below it.
        if (s <= -2147483649.0 || s >= 2147483648.0)
            return {k,
                    "the set-point value (TL at " + std::to_string(setPoint) + " \u00B0C) is too large for the sensor"};
        // Within a channel, the set-point value is checked before the curve, so its message wins
        // when both fail.
        for (int i = 0; i < values; ++i)
            if (!std::isfinite(curves[k][i]))
                return {k, "the TL value at " + std::to_string(i) + " \u00B0C is not a finite number"};
    }
    return {};
}

double UnnarrowedSetPointValue(const TlCurves& curves, std::uint16_t setPointTemperature, int channel)
{
    const double tl = curves[static_cast<std::size_t>(channel)][ClampSetPointTemperature(setPointTemperature)];
    // Truncation is toward zero, so 65535.9 gives 65535, which fits, while 65536.2 gives 65536,
    // which does not. A non-finite TL gives NaN, and SetPointValueFits rejects it because NaN
    // fails both comparisons.
    return std::isfinite(tl) ? std::trunc(tl) : NAN;
}

bool SetPointValueFits(double unnarrowed)
{
    return unnarrowed >= kLowestSetPointValue && unnarrowed <= kHighestSetPointValue;
}

void FindSuspectEntries(const TlCurves& curves, const SetPointValues& setPoint, int channelCount, int entryCount,
                        SuspectEntries& out)
{
    out = {};
    const int channels = std::clamp(channelCount, 0, static_cast<int>(curves.size()));
    const int entries = std::clamp(entryCount, 0, kCurvePoints);
    for (int k = 0; k < channels; ++k) {
        // At most 65535 * 1024 = 67107840, well inside 32 bits.
        const std::int32_t target = std::int32_t{setPoint[k]} * 1024;
        for (int i = 0; i < entries; ++i) {
            const double tl = curves[k][i];
            // A TL of 0 makes the quotient infinite, or NaN when the target is also 0; both are
            // caught as NotFinite below.
            const double quotient = target / tl;
            SuspectCause cause = SuspectCause::None;
            // The order of the tests decides the cause. A negative TL against a positive target is
            // Negative. With target 1024000, a TL of 10 gives 102400, which is Wrapped, and a TL
            // of 2000000 gives 0.512, which is ZeroFactor. TlNotAboveZero remains for a TL at or
            // below zero whose quotient lies in range, such as a zero target.
            if (!std::isfinite(quotient) || !std::isfinite(tl))
                cause = SuspectCause::NotFinite;
            else if (quotient <= -1.0)  // truncates to a negative whole number
                cause = SuspectCause::Negative;
            else if (quotient >= 65536.0)  // beyond 16 bits: wrapped, or 0 beyond 32
                cause = SuspectCause::Wrapped;
            else if (!(tl > 0.0))
                cause = SuspectCause::TlNotAboveZero;
            else if (quotient < 1.0)  // truncates to a factor of 0
                cause = SuspectCause::ZeroFactor;
            if (cause == SuspectCause::None)
                continue;
            out.cause[k][i] = cause;
            ++out.count[k];
            ++out.total;
        }
    }
}

const char* SuspectCauseText(SuspectCause cause)
{
    switch (cause) {
        case SuspectCause::NotFinite:
            return "not a finite number (sent as 0)";
        case SuspectCause::Negative:
            return "quotient negative (does not fit 16 bits)";
        case SuspectCause::Wrapped:
            return "quotient above 65535 (does not fit 16 bits)";
        case SuspectCause::TlNotAboveZero:
            return "TL at or below zero";
        case SuspectCause::ZeroFactor:
            return "factor 0 (the channel would read 0)";
        case SuspectCause::None:
            break;
    }
    return "";
}

std::string DescribeSuspectEntries(const SuspectEntries& suspect, int maxLines)
{
    std::string text;
    int lines = 0, more = 0;
    for (std::size_t k = 0; k < suspect.cause.size(); ++k) {
        const auto& causes = suspect.cause[k];
        // The scan jumps to the end of each run of equal causes, so each entry is looked at once
        // and a run of None is skipped in one step.
        for (int i = 0; i < kCurvePoints;) {
            const SuspectCause cause = causes[i];
            int end = i;
            while (end + 1 < kCurvePoints && causes[end + 1] == cause)
                ++end;
            if (cause != SuspectCause::None) {
                // Lines past maxLines are counted as runs, not entries, and reported in the
                // closing "and N more".
                if (lines < maxLines) {
                    text += (lines ? "\n" : "") + std::string("CH") + std::to_string(k) + " at " + std::to_string(i);
                    if (end != i)
                        text += ".." + std::to_string(end);
                    text += std::string(" \u00B0C: ") + SuspectCauseText(cause);
                    ++lines;
                } else {
                    ++more;
                }
            }
            i = end + 1;
        }
    }
    if (more > 0)
        text += "\nand " + std::to_string(more) + " more";
    return text;
}

}  // namespace korvalix
