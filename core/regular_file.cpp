/*
 * Opens a path for reading only when both a stat of the name and an fstat of the opened descriptor
 * show a regular file. Otherwise it reports the errno or the kind of file found. Opening with
 * O_NONBLOCK keeps a FIFO with no writer from blocking; callers that loop on reads call
 * MakeBlocking afterwards.
 */
#include "core/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalix {

RegularFile OpenRegularFile(const std::string& path)
{
    RegularFile result;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // status keeps its default, OpenFailed, with the errno recorded.
        result.error = errno;
        return result;
    }
    if (!S_ISREG(status.st_mode)) {
        result.status = RegularFile::Status::NotRegular;
        result.mode = status.st_mode;
        return result;
    }
    // O_CLOEXEC keeps the descriptor out of child processes, and O_NOCTTY stops a terminal from
    // becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    if (::fstat(fd, &status) != 0) {
        result.error = errno;
        ::close(fd);
        return result;
    }
    // The descriptor is closed here, so on every failure fd stays -1 and the caller owns nothing.
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        result.status = RegularFile::Status::NotRegular;
        result.mode = status.st_mode;
        return result;
    }
    result.status = RegularFile::Status::Opened;
    result.fd = fd;
    return result;
}

const char* FileKindName(mode_t mode)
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

void MakeBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    // If F_GETFL fails, the flags are left as they are and nothing is reported.
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace korvalix
