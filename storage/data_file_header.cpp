/*
 * Finds the sensor model named in a data file's header. At most the first 64 KB of the file is
 * read, then scanned line by line for firmware markers until a model turns up, the DATE line ends
 * the header, or the line limit is reached.
 */
#include "storage/data_file_header.h"

#include "core/regular_file.h"

#include <cerrno>
#include <unistd.h>

namespace korvalix {

namespace {

constexpr std::size_t kLineExamined = 255;
constexpr std::size_t kHeaderBytesRead = std::size_t{64} << 10;

}  // namespace

SensorModelCode SensorModelNamedInHeader(std::string_view text)
{
    for (int line = 0; line < kHeaderLinesSearched && !text.empty(); ++line) {
        const std::size_t end = text.find('\n');
        const std::string_view whole = text.substr(0, end);
        const SensorModelCode named = SensorModelFromFirmware(whole.substr(0, kLineExamined));
        if (named != 0)
            return named;
        // The DATE line is itself checked before the loop stops. A last line without a newline
        // also ends the search, because `whole` was already the rest of the text.
        if (whole.find("DATE") != std::string_view::npos || end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return 0;
}

SensorModelCode SensorModelNamedInDataFile(const std::string& path)
{
    const RegularFile opened = OpenRegularFile(path);
    if (opened.status != RegularFile::Status::Opened)
        return 0;
    std::string start(kHeaderBytesRead, '\0');
    std::size_t have = 0;
    while (have < start.size()) {
        // Retries only on EINTR. End of file or any other error stops reading, and the bytes
        // already read are still scanned.
        const ssize_t got = ::read(opened.fd, start.data() + have, start.size() - have);
        if (got > 0)
            have += static_cast<std::size_t>(got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(opened.fd);
    // Drops the unused zero bytes, so that a short file is scanned only up to its real end.
    start.resize(have);
    return SensorModelNamedInHeader(start);
}

}  // namespace korvalix
