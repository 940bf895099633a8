#include "records/file_hash.h"

#include "core/regular_file.h"

#include <QByteArrayView>
#include <QCryptographicHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvalix {

std::string FileSha256(const std::string& path, std::string* reason)
{
    auto fail = [reason](const std::string& why) {
        if (reason)
            *reason = why;
        return std::string();
    };
    const RegularFile opened = OpenRegularFile(path);
    if (opened.status == RegularFile::Status::NotRegular)
        return fail("not a regular file");
    if (opened.status != RegularFile::Status::Opened)
        return fail(std::strerror(opened.error));
    const int fd = opened.fd;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return fail(std::strerror(error));
        }
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.data(), n));
    }
    ::close(fd);
    return hash.result().toHex().toStdString();
}

}  // namespace korvalix
