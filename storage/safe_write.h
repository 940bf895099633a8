#pragma once
// Replacing a file so that a crash or a failure at any moment leaves either
// its old or its new content in place, never a missing or half-written file.

#include "core/status.h"

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace korvalix {

// The files a command reads. An output must never replace one of them, under
// whatever name it is given (a link, a relative path): they are told apart by
// device and inode, taken when they are added.
class InputFiles {
public:
    // A path that cannot be looked up (it does not exist) protects nothing.
    void add(const std::string& path);
    // The input that has this device and inode, or null.
    const std::string* find(dev_t device, ino_t inode) const;

private:
    struct Entry {
        dev_t device;
        ino_t inode;
        std::string path;
    };
    std::vector<Entry> entries_;
};

// Why `path` must not be replaced, or empty when it may: it exists and is no
// regular file ("Is a directory", "Is a FIFO, not a regular file"), or it is
// one of `inputs` ("Is the input file \"run.dat\""). Nothing is opened.
std::string OutputTargetProblem(const std::string& path, const InputFiles* inputs = nullptr);

// Writes a temporary file next to `path`,
// syncs it and renames it over `path`. An existing target that is no regular
// file, is one of `inputs` or that the user may not write is left alone
// (failure); after any failure the target keeps its old content and no
// temporary file is left behind. A failure is CannotWrite with why in words
// ("No space left on device"). The temporary file's name is cut to the
// folder's name limit, so a target name of any allowed length works.
Status WriteFileAtomically(const std::string& path, std::string_view bytes, const InputFiles* inputs = nullptr);

// Removes the temporary files that a save killed before its rename left in
// `folder`: only names of the form WriteFileAtomically gives them, only regular
// files, and only those whose writing process no longer runs. Returns how many
// were removed.
int RemoveLeftoverTemporaries(const std::string& folder);

}  // namespace korvalix
