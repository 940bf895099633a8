#pragma once
// Reading the program's small text files whole, and the "does it exist" test
// the settings readers start with.

#include <string>

namespace korvalix {

inline constexpr int kReadComplete = 0;
inline constexpr int kReadOpenFailed = -1;
inline constexpr int kReadBrokenOff = -2;  // `out` holds what arrived before the error

int ReadWholeFile(const std::string& path, std::string& out);

// True for a regular file whose status can be examined.
bool IsExistingFile(const std::string& path);

}  // namespace korvalix
