#pragma once
// Whether the CF tables of a computation can go to the sensor. A value that
// is not a number the sensor can hold turns into 0 on the way (see
// TruncToLow16), so a table built from one would be a table of zeros, not a
// compensation.

#include "analysis/curves.h"

#include <array>
#include <cstdint>
#include <string>

namespace korvalix {

struct UnusableTable {
    int channel = -1;   // first channel whose table cannot be used; -1 when all can
    std::string cause;  // what went wrong there, in the technician's words
};

// Checks channels 0..channelCount-1: the TL values of the first valueCount
// temperatures (the entries that are sent) must be finite, and the set-point
// value (TL at the clamped set-point temperature) finite and inside the signed
// 32-bit range.
UnusableTable FindUnusableTable(const TlCurves& curves, std::uint16_t setPointTemperature, int channelCount,
                                int valueCount);

// Channel k's set-point value before it is narrowed to the 16 bits the sensor
// holds: TL at the (clamped) set-point temperature truncated toward zero; NaN
// when that TL value is not finite.
double UnnarrowedSetPointValue(const TlCurves& curves, std::uint16_t setPointTemperature, int channel);

// The set-point values a table can be made from. Above 65535 only the low 16
// bits would reach the tables (66000 as 464); at 0 or below no factor restores
// the set-point value.
inline constexpr double kLowestSetPointValue = 1.0, kHighestSetPointValue = 65535.0;
bool SetPointValueFits(double unnarrowed);

// Why a CF entry that the sensor would receive is suspect. The entry is a
// number the sensor can hold, yet it does not compensate: the quotient
// S * 1024 / TL or the TL value was not finite (sent as 0), the quotient was
// negative or too large for 16 bits (sent wrapped), the TL value it came from
// is at or below zero (a drift curve that crosses zero: no factor restores the
// set-point value there), or the factor is 0 (the channel would read 0).
enum class SuspectCause : std::uint8_t { None, NotFinite, Negative, Wrapped, TlNotAboveZero, ZeroFactor };

struct SuspectEntries {
    // Per channel and degree; only channels below the channel count and the
    // entries below the entry count are ever set.
    std::array<std::array<SuspectCause, kCurvePoints>, 6> cause{};
    std::array<int, 6> count{};  // suspect entries per channel
    int total = 0;
};

// Checks entries 0..entryCount-1 of channels 0..channelCount-1, recomputing the
// quotient exactly as CalcCfTables does. Allocates nothing.
void FindSuspectEntries(const TlCurves& curves, const SetPointValues& setPoint, int channelCount, int entryCount,
                        SuspectEntries& out);

// "TL at or below zero" and the like, for messages and reports.
const char* SuspectCauseText(SuspectCause cause);

// One line per run of neighbouring degrees of one channel with the same cause,
// "CH1 at 0..12 °C: TL at or below zero", at most maxLines lines (then
// "and N more"); empty when nothing is suspect.
std::string DescribeSuspectEntries(const SuspectEntries& suspect, int maxLines);

}  // namespace korvalix
