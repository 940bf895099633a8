#pragma once
// Reading the program's small text files whole: regular files of bounded size only.

#include <cstddef>
#include <string>

namespace korvalix {

inline constexpr int kReadComplete = 0;
inline constexpr int kReadOpenFailed = -1;
inline constexpr int kReadBrokenOff = -2;   // `out` holds what arrived before the error
inline constexpr int kReadNotRegular = -3;  // a folder, FIFO, device...: never opened for reading, `out` empty
inline constexpr int kReadTooLarge = -4;    // longer than the limit: `out` empty

// Far above any settings or equation file (a few kilobytes at most).
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{1} << 20;

// Reads a regular file of at most `limit` bytes. Anything else is refused
// without blocking: a FIFO with no writer or a device never holds the caller.
int ReadWholeFile(const std::string& path, std::string& out, std::size_t limit = kMaxTextFileBytes);

// Popup text for a ReadWholeFile result other than kReadComplete; it names the file.
std::string FileReadProblemText(const std::string& path, int result);

}  // namespace korvalix
