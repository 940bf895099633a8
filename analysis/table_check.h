#pragma once
// Whether the CF tables of a computation can go to the sensor. A value that
// is not a number the sensor can hold turns into 0 on the way (see
// TruncToLow16), so a table built from one would be a table of zeros, not a
// compensation.

#include "analysis/curves.h"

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

}  // namespace korvalix
