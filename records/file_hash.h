#pragma once
// The SHA-256 of a file, to tie a record to the exact bytes it came from.

#include <string>

namespace korvalix {

// Lower-case hex of the file's SHA-256; empty when the file is not a regular
// file or cannot be read (`reason` then says why).
std::string FileSha256(const std::string& path, std::string* reason = nullptr);

}  // namespace korvalix
