#include "link/upload_lock.h"

#include "core/printable_text.h"
#include "core/upload_lock_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalix {

namespace {

// A lock file changes under us only when another upload ends or begins at
// that very moment; a few tries settle it.
constexpr int kMaxTries = 16;

std::string ReadHolder(int fd)
{
    char text[128];
    const ssize_t n = ::pread(fd, text, sizeof text, 0);
    if (n <= 0)
        return "another program";
    std::string_view holder(text, static_cast<std::size_t>(n));
    holder = holder.substr(0, holder.find('\n'));
    // Anyone may write into the shared folder: the text is shown as a stranger's.
    return holder.empty() ? "another program" : EscapedForDisplay(holder);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string UploadLockKeyTcp(const std::string& host, int port)
{
    std::string lower = host;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "tcp:" + lower + ":" + std::to_string(port);
}

std::string UploadLockKeySerial(const std::string& devicePath)
{
    char resolved[PATH_MAX];
    if (::realpath(devicePath.c_str(), resolved))
        return std::string("serial:") + resolved;
    return "serial:" + devicePath;
}

UploadLock::~UploadLock()
{
    release();
}

std::string UploadLock::Folder()
{
    return UploadLockFolder();
}

std::string UploadLock::FileFor(const std::string& key)
{
    return UploadLockFile(key);
}

bool UploadLock::tryAcquire(const std::string& key, const std::string& program)
{
    release();
    holder_.clear();
    error_.clear();
    const std::string path = FileFor(key);
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        switch (tryOnce(path, program)) {
            case Try::Taken:
                key_ = key;
                path_ = path;
                return true;
            case Try::Busy:
            case Try::Failed:
                return false;
            case Try::Again:
                break;
        }
    }
    error_ = path + ": the lock file kept changing while it was taken";
    return false;
}

UploadLock::Try UploadLock::tryOnce(const std::string& path, const std::string& program)
{
    constexpr int kOpen = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    // O_NOFOLLOW: a link planted in the shared folder never redirects anything;
    // O_EXCL: a new file is one this program made, never one found there.
    bool created = false;
    int fd = ::open(path.c_str(), O_RDWR | kOpen);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpen, 0644);
        if (fd < 0 && errno == EEXIST)
            return Try::Again;  // made meanwhile by another upload
        created = fd >= 0;
    } else if (fd < 0 && errno == EACCES) {
        fd = ::open(path.c_str(), O_RDONLY | kOpen);  // another user's: a read-only descriptor locks as well
    }
    if (fd < 0) {
        error_ = path + ": " + std::strerror(errno);
        return Try::Failed;
    }
    const auto fail = [&](std::string why) {
        error_ = path + ": " + std::move(why);
        ::close(fd);
        return Try::Failed;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return fail("not a regular file");
    if (created)
        (void)::fchmod(fd, 0644);  // whatever the umask: other users lock it and read who holds it
    else if (info.st_nlink != 1)
        return fail("has more than one name (a link made in the shared folder); it is left as it is");

    int result;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        if (errno != EWOULDBLOCK)
            return fail(std::strerror(errno));
        holder_ = ReadHolder(fd);
        ::close(fd);
        return Try::Busy;
    }
    // The holder that ended just now removed the file this descriptor names:
    // the lock counts only on the file the name stands for.
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !SameFile(named, info)) {
        ::close(fd);
        return Try::Again;
    }
    if (info.st_uid != ::geteuid()) {
        // Another user's file that nobody holds: an upload of theirs ended
        // without removing it. Written or truncated it never is; an empty one
        // goes when the folder lets us, and a new one of ours takes its place.
        if (info.st_size == 0 && ::unlink(path.c_str()) == 0) {
            ::close(fd);
            return Try::Again;
        }
        return fail("belongs to another user (uid " + std::to_string(info.st_uid) +
                    ") and is left from an upload that has ended; it is not ours to replace (its owner or the "
                    "administrator may remove it)");
    }
    ours_ = true;
    const std::string text = UploadLockHolderText(program, ::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0)
        (void)::pwrite(fd, text.data(), text.size(), 0);
    fd_ = fd;
    return Try::Taken;
}

void UploadLock::release()
{
    if (fd_ < 0)
        return;
    // Removed while still held, so that nobody locks a file on its way out:
    // whoever opened it meanwhile finds the name gone once the lock is theirs.
    struct stat mine {
    }, named{};
    if (ours_ && ::fstat(fd_, &mine) == 0 && ::lstat(path_.c_str(), &named) == 0 && SameFile(mine, named))
        (void)::unlink(path_.c_str());
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
    ours_ = false;
    key_.clear();
    path_.clear();
}

}  // namespace korvalix
