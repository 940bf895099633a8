#include "storage/safe_write.h"

#include "core/regular_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace korvalix {

namespace {

// Temporary files are named "<target>.tmp-<process id>-<serial>".
constexpr std::string_view kTemporaryMark = ".tmp-";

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

// The longest file name the folder of `path` takes.
std::size_t nameLimitOf(const std::string& path)
{
    const long limit = ::pathconf(folderOf(path).c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// "<target>.tmp-<pid>-<serial>", the target's part shortened (never below one
// byte, never inside a UTF-8 sequence) when the whole would exceed `limit`.
std::string temporaryName(const std::string& path, std::size_t nameLimit, unsigned serial)
{
    const std::string suffix = std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + std::to_string(serial);
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t nameLength = path.size() - nameStart;
    if (nameLength + suffix.size() > nameLimit && nameLimit > suffix.size()) {
        nameLength = std::max<std::size_t>(1, nameLimit - suffix.size());
        while (nameLength > 1 && (static_cast<unsigned char>(path[nameStart + nameLength]) & 0xC0) == 0x80)
            --nameLength;
    }
    return path.substr(0, nameStart + nameLength) + suffix;
}

// Creates a fresh file next to `path`; the umask applies to its permissions.
int createTemporary(const std::string& path, std::string& tempPath)
{
    static std::atomic<unsigned> serial{0};
    const std::size_t nameLimit = nameLimitOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = temporaryName(path, nameLimit, serial++);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

Status fail(int error)
{
    return Status::Failed(Failure::CannotWrite, std::generic_category().message(error));
}

Status fail(const std::string& text)
{
    return Status::Failed(Failure::CannotWrite, text);
}

// Why an existing target (its stat given) must stay as it is, or empty.
std::string targetProblem(const struct stat& target, const InputFiles* inputs)
{
    if (S_ISDIR(target.st_mode))
        return std::generic_category().message(EISDIR);
    if (!S_ISREG(target.st_mode))
        return std::string("Is ") + FileKindName(target.st_mode) + ", not a regular file";
    if (const std::string* input = inputs ? inputs->find(target.st_dev, target.st_ino) : nullptr)
        return "Is the input file \"" + *input + "\"";
    return {};
}

bool allDigits(std::string_view text)
{
    if (text.empty() || text.size() > 18)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The writing process of a temporary name, or 0 when the name is none of ours.
pid_t writerOf(std::string_view name)
{
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0)
        return 0;
    const std::string_view rest = name.substr(mark + kTemporaryMark.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || !allDigits(rest.substr(0, dash)) || !allDigits(rest.substr(dash + 1)))
        return 0;
    const long long pid = std::stoll(std::string(rest.substr(0, dash)));
    return pid > 0 && pid <= 0x7fffffff ? static_cast<pid_t>(pid) : 0;
}

bool isRunning(pid_t pid)
{
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

void InputFiles::add(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0)
        entries_.push_back({status.st_dev, status.st_ino, path});
}

const std::string* InputFiles::find(dev_t device, ino_t inode) const
{
    for (const Entry& entry : entries_)
        if (entry.device == device && entry.inode == inode)
            return &entry.path;
    return nullptr;
}

std::string OutputTargetProblem(const std::string& path, const InputFiles* inputs)
{
    struct stat target {};
    if (path.empty() || ::stat(path.c_str(), &target) != 0)
        return {};
    return targetProblem(target, inputs);
}

Status WriteFileAtomically(const std::string& path, std::string_view bytes, const InputFiles* inputs)
{
    if (path.empty())
        return fail(ENOENT);
    // rename() needs only the folder's permission, so a read-only target
    // would otherwise be replaced behind the user's back; a FIFO or a device
    // would be replaced by a regular file, an input by its own output.
    struct stat target {};
    const bool targetExists = ::stat(path.c_str(), &target) == 0;
    if (targetExists) {
        const std::string problem = targetProblem(target, inputs);
        if (!problem.empty())
            return fail(problem);
        if (::access(path.c_str(), W_OK) != 0)
            return fail(errno);
    }

    std::string tempPath;
    const int fd = createTemporary(path, tempPath);
    if (fd < 0)
        return fail(errno);
    if (targetExists)
        (void)::fchmod(fd, target.st_mode & 07777);  // best effort: keep the target's mode
    int error = 0;
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // The rename is the one step that makes the new content visible, whole.
    if (error == 0 && ::rename(tempPath.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(tempPath.c_str());
        return fail(error);
    }
    // Makes the rename itself durable. The new content is already in place,
    // so a folder that cannot be synced (some file systems refuse) is no failure.
    const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return Status::Done();
}

int RemoveLeftoverTemporaries(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t writer = writerOf(entry->d_name);
        if (writer == 0 || isRunning(writer))
            continue;
        struct stat status {};
        if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace korvalix
