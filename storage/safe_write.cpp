#include "storage/safe_write.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalix {

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Creates a fresh file next to `path`; the umask applies to its permissions.
int createTemporary(const std::string& path, std::string& tempPath)
{
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

int WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    if (path.empty())
        return -1;
    // rename() needs only the folder's permission, so a read-only target
    // would otherwise be replaced behind the user's back.
    struct stat target {};
    const bool targetExists = ::stat(path.c_str(), &target) == 0;
    if (targetExists && ::access(path.c_str(), W_OK) != 0)
        return -1;

    std::string tempPath;
    const int fd = createTemporary(path, tempPath);
    if (fd < 0)
        return -1;
    if (targetExists)
        (void)::fchmod(fd, target.st_mode & 07777);  // best effort: keep the target's mode
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // The rename is the one step that makes the new content visible, whole.
    if (!ok || ::rename(tempPath.c_str(), path.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return -1;
    }
    // Makes the rename itself durable. The new content is already in place,
    // so a folder that cannot be synced (some file systems refuse) is no failure.
    const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return 0;
}

}  // namespace korvalix
