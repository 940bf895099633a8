/*
 * Builds the path of each key's upload lock file and checks, without waiting, whether the process
 * named in that file still holds its lock. UploadLockFile combines UploadLockFolder, a cleaned
 * prefix of the key and a hash of the whole key. UploadLockHolderPid parses back the line that
 * UploadLockHolderText builds. UploadLockHeldBy tries a shared lock only after the file names the
 * asked process.
 */
#include "core/upload_lock_file.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalix {

namespace {

// File names stay readable for short keys; a long device path is cut and
// told apart by a hash of the whole key.
constexpr std::size_t kMaxReadableKey = 120;
// A holder text is one short line; anything beyond is not read.
constexpr std::size_t kMaxHolderText = 128;

// Hashes the whole key, so keys cut to the same 120 characters, or differing only in characters
// replaced by '_', still get different names.
std::uint64_t Fnv1a(std::string_view text)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool WritableFolder(const char* path)
{
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) && ::access(path, W_OK | X_OK) == 0;
}

}  // namespace

std::string UploadLockFolder()
{
    // An empty variable counts as unset, and the folder it gives is used unchecked.
    if (const char* dir = std::getenv("KORVALIX_LOCK_DIR"); dir && *dir)
        return dir;
    if (WritableFolder("/run/lock"))
        return "/run/lock";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp && WritableFolder(tmp))
        return tmp;
    return "/tmp";
}

std::string UploadLockFile(std::string_view key)
{
    std::string name;
    // Any character other than a letter, digit, '.' or '-' becomes '_', so "/dev/ttyUSB0" gives
    // "_dev_ttyUSB0".
    for (const unsigned char c : key.substr(0, kMaxReadableKey))
        name.push_back(std::isalnum(c) || c == '.' || c == '-' ? static_cast<char>(c) : '_');
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(key)));
    return UploadLockFolder() + "/korvalix-upload-" + name + "-" + hash + ".lock";
}

std::string UploadLockHolderText(std::string_view program, long pid)
{
    return std::string(program) + " (PID " + std::to_string(pid) + ")";
}

long UploadLockHolderPid(std::string_view text)
{
    // Only the first line counts; the last " (PID " is used and the line must end with ')', so "x
    // (PID 4711)" gives 4711 while "(PID 4711) x", "(PID )" or "(PID 0)" give 0.
    text = text.substr(0, text.find('\n'));
    constexpr std::string_view kMark = " (PID ";
    const std::size_t at = text.rfind(kMark);
    if (at == std::string_view::npos || !text.ends_with(')'))
        return 0;
    const std::string_view digits = text.substr(at + kMark.size(), text.size() - at - kMark.size() - 1);
    long pid = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || digits.front() == '+' ||
        pid <= 0)
        return 0;
    return pid;
}

bool UploadLockHeldBy(std::string_view key, long pid)
{
    if (pid <= 0)
        return false;
    const std::string path = UploadLockFile(key);
    // O_NOFOLLOW refuses a symbolic link and O_NONBLOCK keeps the open from waiting on a FIFO; the
    // fstat check then admits only a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    bool held = false;
    struct stat info {};
    char text[kMaxHolderText];
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const ssize_t n = ::pread(fd, text, sizeof text, 0);
        if (n > 0 && UploadLockHolderPid(std::string_view(text, static_cast<std::size_t>(n))) == pid) {
            int result;
            // Retried only when a signal interrupts it; EWOULDBLOCK means another open file holds
            // a conflicting lock.
            while ((result = ::flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
            }
            if (result == 0)
                ::flock(fd, LOCK_UN);  // nobody holds it: the holder it names has gone
            else
                held = errno == EWOULDBLOCK;
        }
    }
    ::close(fd);
    return held;
}

const std::string& ThisBootId()
{
    static const std::string id = [] {
        std::string out;
        // Read once per process; the "e" mode opens it close-on-exec, and a trailing newline or
        // spaces are stripped.
        if (FILE* f = std::fopen("/proc/sys/kernel/random/boot_id", "re")) {
            char text[64] = {};
            if (std::fgets(text, sizeof text, f))
                out = text;
            std::fclose(f);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    }();
    return id;
}

}  // namespace korvalix
