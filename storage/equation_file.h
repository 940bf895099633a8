#pragma once
// Equation files ("*.equ"): the thirty polynomial coefficients of the six
// channels, kept outside the program.

#include <array>
#include <string>

namespace korvalix {

using EquationCoefficients = std::array<std::array<double, 5>, 6>;  // [channel][power a0..a4]

std::string EquationFileText(const EquationCoefficients& coefficients);
// 0 or negative; the old file stays whole when the write fails.
int WriteEquationFile(const std::string& path, const EquationCoefficients& coefficients);

struct EquationLoad {
    bool fileTypeMatches = false;         // FILE TYPE is exactly "Equation File"
    EquationCoefficients coefficients{};  // absent or malformed keys give 0
};
// Coefficients are read whatever the file type: the caller asks the user first.
EquationLoad ReadEquationFile(const std::string& path);

}  // namespace korvalix
