#include "storage/file_read.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalix {

namespace {

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "no regular file";
}

}  // namespace

int ReadWholeFile(const std::string& path, std::string& out, std::size_t limit)
{
    out.clear();
    // The status comes first so that a device is never opened (opening a serial
    // line alone may reset what hangs on it); the descriptor's own status then
    // confirms it, should the name have been swapped in between.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return kReadOpenFailed;
    if (!S_ISREG(status.st_mode))
        return kReadNotRegular;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return kReadOpenFailed;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return kReadNotRegular;
    }
    int result = kReadComplete;
    char chunk[8192];
    for (;;) {
        // One byte beyond the limit tells a file of exactly `limit` bytes from a longer one.
        const std::size_t wanted = std::min(sizeof chunk, limit + 1 - out.size());
        const ssize_t got = ::read(fd, chunk, wanted);
        if (got > 0) {
            out.append(chunk, static_cast<std::size_t>(got));
            if (out.size() > limit) {
                out.clear();
                result = kReadTooLarge;
                break;
            }
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            result = kReadBrokenOff;
            break;
        }
    }
    ::close(fd);
    return result;
}

std::string FileReadProblemText(const std::string& path, int result)
{
    const std::string quoted = "\"" + path + "\"";
    switch (result) {
        case kReadNotRegular: {
            struct stat status {};
            const char* kind = ::stat(path.c_str(), &status) == 0 ? KindOf(status.st_mode) : "no regular file";
            return quoted + " is " + kind + ", not a regular file: it was not read.";
        }
        case kReadTooLarge:
            return quoted + " is larger than " + std::to_string(kMaxTextFileBytes / 1024) +
                   " KB, far more than such a file holds: it was not read.";
        case kReadBrokenOff:
            return "Reading " + quoted + " broke off part-way.";
        case kReadOpenFailed:
            return quoted + " cannot be opened.";
        default:
            return {};
    }
}

}  // namespace korvalix
