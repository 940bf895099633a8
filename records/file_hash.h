#pragma once
// The SHA-256 of a file, to tie a record to the exact bytes it came from.

#include "core/status.h"

#include <cstdint>
#include <string>

namespace korvalix {

// Files longer than this are not hashed. A data file of the full 32767 rows
// and 32 columns is about 6 MB; anything far beyond that holds bytes the
// reader never reads (the rest of a crashed or sparse file), and hashing it
// all would hold the caller for minutes (40 GB). Rather than a hash of part
// of the file, such a file gets none: a record then names it without hash.
inline constexpr std::uint64_t kLargestHashedFile = std::uint64_t{256} << 20;

// Lower-case hex of the file's SHA-256 into `sha256`. Not done (`sha256`
// empty): NoInput when the file is not a regular file or cannot be read,
// BadData when it is longer than kLargestHashedFile.
Status HashFile(const std::string& path, std::string& sha256);
// The hash alone, for a record: empty when HashFile gives none.
std::string FileSha256(const std::string& path);

}  // namespace korvalix
