#pragma once
// Opening an input file for reading only when it is a regular file. A folder,
// FIFO, socket or device chosen by mistake is refused without blocking and
// without being opened at all (opening a serial line alone may reset what
// hangs on it).

#include <string>
#include <sys/types.h>

namespace korvalix {

struct RegularFile {
    enum class Status { Opened, OpenFailed, NotRegular } status = Status::OpenFailed;
    int fd = -1;      // open for reading when Opened; the caller closes it
    int error = 0;    // errno of a failed stat or open
    mode_t mode = 0;  // the kind found when NotRegular
};

// stat first, then open with O_NONBLOCK (a FIFO's missing writer never holds
// the caller) and confirm on the descriptor, should the name have been swapped
// in between.
RegularFile OpenRegularFile(const std::string& path);

// "a folder", "a FIFO", "a socket", "a device" or "no regular file".
const char* FileKindName(mode_t mode);

// Removes the O_NONBLOCK the open used, for callers that read in a loop.
void MakeBlocking(int fd);

}  // namespace korvalix
