/*
 * Hashes a file's bytes with Nettle's SHA-256 and renders the digest as lower-case hex. The file
 * is opened through OpenRegularFile, its size is checked by fstat before any read and again by
 * counting bytes while reading, and FileSha256 wraps HashFile, dropping its status.
 */
#include "records/file_hash.h"

#include "core/regular_file.h"

#include <nettle/sha2.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvalix {

namespace {

// Owns the descriptor so every return of HashFile closes it.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string Hex(const std::uint8_t* bytes, std::size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(size * 2, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first: a byte 0x3f becomes "3f", so 32 digest bytes give 64 characters.
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    return out;
}

}  // namespace

Status HashFile(const std::string& path, std::string& sha256)
{
    // Cleared first, so every failure leaves it empty.
    sha256.clear();
    const auto fail = [](const std::string& why) { return Status::Failed(Failure::NoInput, why); };
    const auto tooLong = [] {
        return Status::Failed(Failure::BadData,
                              "longer than " + std::to_string(kLargestHashedFile >> 20) + " MiB, not hashed");
    };
    const RegularFile opened = OpenRegularFile(path);
    if (opened.status == RegularFile::Status::NotRegular)
        return fail("not a regular file");
    if (opened.status != RegularFile::Status::Opened)
        return fail(std::strerror(opened.error));
    const Descriptor file(opened.fd);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return fail(std::strerror(errno));
    // A file already longer than the limit is refused before a byte is read.
    if (static_cast<std::uint64_t>(status.st_size) > kLargestHashedFile)
        return tooLong();
    // Nettle's SHA-256 takes the processor's SHA extensions where it has them:
    // the 6 MB file in a few milliseconds.
    sha256_ctx hash;
    sha256_init(&hash);
    // Reads in 256 KiB pieces, so memory stays fixed whatever the file's length.
    std::vector<std::uint8_t> buffer(256 * 1024);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
        // A read cut short by a signal is retried rather than failed.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(std::strerror(errno));
        if (n == 0)
            break;
        // A file still growing is not followed past the limit either.
        total += static_cast<std::uint64_t>(n);
        if (total > kLargestHashedFile)
            return tooLong();
        sha256_update(&hash, static_cast<std::size_t>(n), buffer.data());
    }
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&hash, sizeof digest, digest);
    sha256 = Hex(digest, sizeof digest);
    return Status::Done();
}

std::string FileSha256(const std::string& path)
{
    std::string sha256;
    (void)HashFile(path, sha256);
    return sha256;
}

}  // namespace korvalix
