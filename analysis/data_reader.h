#pragma once
// Reader of monitoring data files: a free header ending at the "DATE" caption
// line, then rows of white-space separated tokens whose layout comes from the
// ChannelLayout.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/measurement_table.h"
#include "core/sensor_models.h"

namespace korvalix {

struct DataFileResult {
    enum class Status { Loaded, OpenFailed, NotRegularFile, NoDateLine, NoDataRows, BadToken } status;
    // Popup text for NotRegularFile, NoDateLine, NoDataRows and BadToken; empty otherwise.
    // A text file without DATE line gets kNoDateLineMessage; an empty file, one in
    // another encoding (UTF-16, UTF-32) or no text at all says what it is.
    std::string message;
};

// No "DATE" line within the first 30 lines of a text file.
inline constexpr std::string_view kNoDateLineMessage = "Can not find string DATE. \nCheck data file and try again!";
// The same said in one line, for the command-line tool.
inline constexpr std::string_view kNoDateLineSentence =
    "no line with DATE in the first 30 lines: this is not a data file of a temperature run.";
// No header at all. A file in UTF-16 or UTF-32 is named by its encoding.
inline constexpr std::string_view kEmptyDataFileMessage =
    "The file is empty: no line with DATE, so this is not a data file of a temperature run. \nCheck data file and "
    "try again!";
inline constexpr std::string_view kBinaryDataFileMessage =
    "This is not a text file (it holds zero bytes or control characters): no line with DATE, so this is not a data "
    "file of a temperature run. \nCheck data file and try again!";
inline constexpr std::string_view kNoDataRowsMessage =
    "No data rows found after the line with DATE. \nCheck data file and try again!";

// A result's message in one line, without the advice meant for a popup: what
// the command-line tool prints. Empty when the result has no message.
std::string DataFileResultSentence(const DataFileResult& result);

// Longer tokens are refused (BadToken): a data row's tokens are a few characters.
inline constexpr std::size_t kLongestDataToken = 4096;
// The header search gives up (NoDateLine) at a header line that ends beyond this.
inline constexpr std::size_t kLongestDataHeader = std::size_t{1} << 20;

// The file is read in pieces of this size into one buffer kept for the run: however
// large the file, the reader holds no more of it than that.
inline constexpr std::size_t kDataReadPiece = std::size_t{256} << 10;
// From this many bytes of rows on, the rows are read in two halves at once, on
// two threads, each through half of the buffer.
inline constexpr std::uint64_t kDataTwoHalvesFrom = std::uint64_t{1} << 20;

// Reads a data file into `table`. Sets RowCount 0 first. The caller has already
// applied the selected model's sensor-file layout to `layout`; the reader applies
// ApplyMonitoringVariant(code, layout) for each header line naming the monitoring
// program. A path that names no regular file (a folder, FIFO or device) is never
// read and never blocks. Reading stops after the 32767th row, so only the header
// and the rows are ever read of a file of any size. OpenFailed carries no message;
// on any status other than Loaded, RowCount is 0.
DataFileResult ReadDataFile(const std::string& path, SensorModelCode code, ChannelLayout& layout,
                            MeasurementTable& table);

// The same, reading at most `pieceBytes` at a time (tests cut a file at every byte),
// and in two halves from `twoHalvesFrom` bytes of rows on.
DataFileResult ReadDataFile(const std::string& path, SensorModelCode code, ChannelLayout& layout,
                            MeasurementTable& table, std::size_t pieceBytes);
DataFileResult ReadDataFile(const std::string& path, SensorModelCode code, ChannelLayout& layout,
                            MeasurementTable& table, std::size_t pieceBytes, std::uint64_t twoHalvesFrom);

// The same on text already in memory, with the same results as a file of that content.
DataFileResult ReadDataText(std::string_view text, SensorModelCode code, ChannelLayout& layout,
                            MeasurementTable& table);

}  // namespace korvalix
