/*
 * Reads a small file whole into a string and turns a failed read into popup text. OpenRegularFile
 * settles whether the path is a regular file before any byte is read, so other kinds of file are
 * refused at once. ReadWholeFile then reads in 8192-byte chunks, never asking for more than one
 * byte past the limit. FileReadProblemText maps each non-complete kRead code to a message that
 * names the file.
 */
#include "storage/file_read.h"

#include "core/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalix {

int ReadWholeFile(const std::string& path, std::string& out, std::size_t limit)
{
    out.clear();
    const RegularFile opened = OpenRegularFile(path);
    if (opened.status == RegularFile::Status::NotRegular)
        return kReadNotRegular;
    if (opened.status != RegularFile::Status::Opened)
        return kReadOpenFailed;
    const int fd = opened.fd;
    int result = kReadComplete;
    char chunk[8192];
    for (;;) {
        // One byte beyond the limit tells a file of exactly `limit` bytes from a longer one.
        const std::size_t wanted = std::min(sizeof chunk, limit + 1 - out.size());
        const ssize_t got = ::read(fd, chunk, wanted);
        if (got > 0) {
            out.append(chunk, static_cast<std::size_t>(got));
            // With the default limit of 1048576, a file that yields a 1048577th byte lands here.
            // `out` is cleared so the caller never sees a partial oversized file.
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
            // The path is checked with stat a second time to name its kind. If that stat fails
            // now, the text falls back to "no regular file".
            const char* kind = ::stat(path.c_str(), &status) == 0 ? FileKindName(status.st_mode) : "no regular file";
            return quoted + " is " + kind + ", not a regular file: it was not read.";
        }
        case kReadTooLarge:
            // With kMaxTextFileBytes at 1 << 20, this reads "larger than 1024 KB".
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
