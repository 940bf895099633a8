#include "analysis/data_reader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "analysis/data_tokens.h"

namespace korvalix {

namespace {

constexpr int kMaxHeaderLines = 30;
constexpr std::size_t kExaminedLineLength = 255;
constexpr std::string_view kDateCaption = "DATE";
constexpr std::string_view kMonitoringMarkers[] = {"Ombrelux", "Data Monitoring Results"};
constexpr std::string_view kCheckFileHint = " \nCheck data file and try again!";
// Columns 3..6 of a model 400 row from the sensor's own data are real numbers.
constexpr int kFirstRealColumn = 3, kLastRealColumn = 6;
constexpr std::size_t kShownTokenLength = 40;

// Walks the header and returns where the data section starts, or npos when no
// line of the first 30 holds "DATE". Only the first 255 characters of a line
// count; the rest of a longer line is skipped with it.
std::size_t FindDataStart(std::string_view text, SensorModelCode code, ChannelLayout& layout)
{
    std::size_t pos = 0;
    for (int line = 0; line < kMaxHeaderLines && pos < text.size(); ++line) {
        const std::size_t lineEnd = std::min(text.find('\n', pos), text.size());
        const std::string_view examined = text.substr(pos, std::min(lineEnd - pos, kExaminedLineLength));
        for (std::string_view marker : kMonitoringMarkers)
            if (examined.find(marker) != std::string_view::npos)
                ApplyMonitoringVariant(code, layout);
        pos = lineEnd == text.size() ? lineEnd : lineEnd + 1;
        if (examined.find(kDateCaption) != std::string_view::npos)
            return pos;
    }
    return std::string_view::npos;
}

std::string BadTokenMessage(int dataRow, std::string_view token, NumberCheck check, bool wantReal)
{
    // The token may be anything a broken file holds: show a printable ASCII excerpt.
    std::string shown;
    for (char c : token.substr(0, kShownTokenLength)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte >= 0x7f ? '?' : c;
    }
    if (token.size() > kShownTokenLength)
        shown += "...";

    std::string message = "Data row " + std::to_string(dataRow) + ": \"" + shown + "\" is ";
    if (check == NumberCheck::OutOfRange)
        message += wantReal ? "out of the range of real numbers." : "out of the range of whole numbers.";
    else
        message += wantReal ? "not a number." : "not a whole number.";
    message += kCheckFileHint;
    return message;
}

// Reads the whole file into `buffer`, which keeps its capacity from load to load.
bool ReadWholeFile(const std::string& path, std::vector<char>& buffer, std::size_t& size)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return false;
    std::error_code ignored;
    const std::uintmax_t expected = std::filesystem::file_size(path, ignored);
    // One byte more than expected, so that a full read already meets the end of the file.
    if (!ignored && buffer.size() <= expected)
        buffer.resize(static_cast<std::size_t>(expected) + 1);
    size = 0;
    for (;;) {
        if (size == buffer.size())
            buffer.resize(buffer.size() * 2 + 4096);
        const std::size_t got = std::fread(buffer.data() + size, 1, buffer.size() - size, file.get());
        size += got;
        if (got == 0)
            return std::ferror(file.get()) == 0;
    }
}

}  // namespace

DataFileResult ReadDataText(std::string_view text, SensorModelCode code, ChannelLayout& layout, MeasurementTable& table)
{
    using Status = DataFileResult::Status;
    table.RowCount = 0;

    const std::size_t dataStart = FindDataStart(text, code, layout);
    if (dataStart == std::string_view::npos)
        return {Status::NoDateLine, std::string(kNoDateLineMessage)};

    const bool mixedRow = layout.MixedRow != 0;
    const int numericTokens =
        mixedRow ? std::max<int>(layout.ColumnsPerRow, kLastRealColumn + 1) : layout.ColumnsPerRow;
    const int trailingTokens = layout.MonitorFile != 0 ? 2 : 1;

    TokenCursor tokens(text.substr(dataStart));
    int row = 0;
    for (; row < kTableRows; ++row) {
        if (tokens.Next().empty())  // date: none left means the data have ended
            break;
        if (tokens.Next().empty())  // time
            break;
        bool cutShort = false;
        for (int column = 0; column < numericTokens; ++column) {
            const bool isReal = mixedRow && column >= kFirstRealColumn && column <= kLastRealColumn;
            std::string_view token;
            NumberCheck check;
            if (isReal) {
                token = tokens.Next();
                double value = 0.0;
                check = ParseRealNumber(token, value);
                if (check == NumberCheck::Ok)
                    table.Real[column][row] = value;
            } else {
                std::int32_t value = 0;
                check = tokens.NextWholeNumber(value, token);
                // A layout never names more than 32 columns; should one do so, the
                // extra tokens are still consumed so that the rows stay aligned.
                if (check == NumberCheck::Ok && column < kTableColumns) {
                    table.Int[column][row] = value;
                    table.Real[column][row] = value;
                }
            }
            if (token.empty()) {
                cutShort = true;
                break;
            }
            if (check != NumberCheck::Ok)
                return {Status::BadToken, BadTokenMessage(row + 1, token, check, isReal)};
        }
        for (int i = 0; i < trailingTokens && !cutShort; ++i)
            cutShort = tokens.Next().empty();
        // A row the file ends in the middle of is not counted.
        if (cutShort)
            break;
    }
    table.RowCount = static_cast<std::uint16_t>(row);
    return {Status::Loaded, {}};
}

DataFileResult ReadDataFile(const std::string& path, SensorModelCode code, ChannelLayout& layout,
                            MeasurementTable& table)
{
    table.RowCount = 0;
    // One buffer for every load of the run (per thread, the GUI having only one).
    thread_local std::vector<char> buffer;
    std::size_t size = 0;
    if (!ReadWholeFile(path, buffer, size))
        return {DataFileResult::Status::OpenFailed, {}};
    return ReadDataText({buffer.data(), size}, code, layout, table);
}

}  // namespace korvalix
