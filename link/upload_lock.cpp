#include "link/upload_lock.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalix {

namespace {

// File names stay readable for short keys; a long device path is cut and
// told apart by a hash of the whole key.
constexpr std::size_t kMaxReadableKey = 120;

std::uint64_t Fnv1a(const std::string& text)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string FileNamePart(const std::string& key)
{
    std::string out;
    for (const unsigned char c : key.substr(0, kMaxReadableKey)) {
        if (std::isalnum(c) || c == '.' || c == '-')
            out.push_back(static_cast<char>(c));
        else
            out.push_back('_');
    }
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(key)));
    return out + "-" + hash;
}

bool WritableFolder(const char* path)
{
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) && ::access(path, W_OK | X_OK) == 0;
}

std::string ReadHolder(int fd)
{
    char text[128] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return "another program";
    std::string holder(text, static_cast<std::size_t>(n));
    holder.erase(std::find(holder.begin(), holder.end(), '\n'), holder.end());
    // The file is written by programs of this project only, but anyone may write
    // into the shared folder: keep what is shown printable.
    for (char& c : holder)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7f)
            c = '?';
    return holder.empty() ? "another program" : holder;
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
    if (const char* dir = std::getenv("KORVALIX_LOCK_DIR"); dir && *dir)
        return dir;
    if (WritableFolder("/run/lock"))
        return "/run/lock";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp && WritableFolder(tmp))
        return tmp;
    return "/tmp";
}

std::string UploadLock::FileFor(const std::string& key)
{
    return Folder() + "/korvalix-upload-" + FileNamePart(key) + ".lock";
}

bool UploadLock::tryAcquire(const std::string& key, const std::string& program)
{
    release();
    holder_.clear();
    error_.clear();
    const std::string path = FileFor(key);
    // O_NOFOLLOW: a link planted in the shared folder never redirects the write.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0 && errno == EACCES)  // made by another user: a read-only descriptor locks as well
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        error_ = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error_ = path + ": not a regular file";
        ::close(fd);
        return false;
    }
    // Others may lock the file too, whoever made it.
    (void)::fchmod(fd, 0666);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            holder_ = ReadHolder(fd);
        else
            error_ = path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    const std::string text = program + " (PID " + std::to_string(::getpid()) + ")\n";
    if (::ftruncate(fd, 0) == 0)
        (void)::pwrite(fd, text.data(), text.size(), 0);
    fd_ = fd;
    return true;
}

void UploadLock::release()
{
    if (fd_ < 0)
        return;
    // The holder's name goes before the lock, so that no later holder's is erased.
    (void)::ftruncate(fd_, 0);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace korvalix
