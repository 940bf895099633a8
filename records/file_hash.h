#pragma once
// The SHA-256 of a file, to tie a record to the exact bytes it came from.

#include <cstdint>
#include <string>

namespace korvalix {

// Files longer than this are not hashed. A data file of the full 32767 rows
// and 32 columns is about 6 MB; anything far beyond that holds bytes the
// reader never reads (the rest of a crashed or sparse file), and hashing it
// all would hold the caller for minutes (40 GB). Rather than a hash of part
// of the file, such a file gets none: a record then names it without hash.
inline constexpr std::uint64_t kLargestHashedFile = std::uint64_t{256} << 20;

// Lower-case hex of the file's SHA-256; empty when the file is not a regular
// file, cannot be read or is longer than kLargestHashedFile (`reason` then
// says why).
std::string FileSha256(const std::string& path, std::string* reason = nullptr);

}  // namespace korvalix
