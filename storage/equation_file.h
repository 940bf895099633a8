#pragma once
// Equation files ("*.equ"): the thirty polynomial coefficients of the six
// channels, kept outside the program.

#include "core/status.h"

#include <array>
#include <string>
#include <vector>

namespace korvalix {

using EquationCoefficients = std::array<std::array<double, 5>, 6>;  // [channel][power a0..a4]

std::string EquationFileText(const EquationCoefficients& coefficients);
// The old file stays whole when the write fails (CannotWrite, with why).
Status WriteEquationFile(const std::string& path, const EquationCoefficients& coefficients);

// A coefficient key whose value is there but is no number ("5x", "5,0",
// "0x10", "NaN", "1e5000"): the file cannot be used.
struct UnreadableCoefficient {
    std::string section;  // "EQUATION CH1"
    std::string key;      // "X^1"
    std::string text;     // the value as it stands in the file (at most 80 bytes of it)
};

struct EquationLoad {
    // kReadComplete, or what ReadWholeFile (storage/file_read.h) gave. A file that is no
    // regular file or is too large is not read; one that cannot be opened reads as empty.
    int readResult = 0;
    bool fileTypeMatches = false;                   // FILE TYPE is exactly "Equation File"
    EquationCoefficients coefficients{};            // absent or unreadable keys give 0
    std::array<std::array<bool, 5>, 6> missing{};   // [channel][power]: absent or blank
    std::vector<UnreadableCoefficient> unreadable;  // in file order of channel, then power from X^4
};
// Coefficients are read whatever the file type: the caller asks the user first.
EquationLoad ReadEquationFile(const std::string& path);

// What a load lacked, e.g. "channels 3, 4 and 5; channel 1: X^2, X^0", or empty
// when every channel held all five powers.
std::string MissingCoefficientsText(const EquationLoad& load);

// Why a load with unreadable coefficients is refused, naming the file and each
// entry: "\"run.equ\" holds coefficients that are not numbers: [EQUATION CH1]
// X^1 = \"5x\"." (empty when every present key was a number).
std::string UnreadableCoefficientsText(const std::string& path, const EquationLoad& load);

}  // namespace korvalix
