#pragma once
// Replacing a file so that a crash or a failure at any moment leaves either
// its old or its new content in place, never a missing or half-written file.

#include <string>
#include <string_view>

namespace korvalix {

// 0 on success, negative on failure. Writes a temporary file next to `path`,
// syncs it and renames it over `path`. An existing target that the user may
// not write is left alone (failure); after any failure the target keeps its
// old content and no temporary file is left behind. On failure `reason`, when
// given, receives why in words ("No space left on device").
int WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* reason = nullptr);

// Removes the temporary files that a save killed before its rename left in
// `folder`: only names of the form WriteFileAtomically gives them, only regular
// files, and only those whose writing process no longer runs. Returns how many
// were removed.
int RemoveLeftoverTemporaries(const std::string& folder);

}  // namespace korvalix
