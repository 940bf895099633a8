/*
 * Tests the data-file reader, both ReadDataFile from a path and ReadDataText from memory, against
 * files written to a scratch folder. The ReaderTest fixture shares one large MeasurementTable
 * across the suite and refills it before each case, so each test shows which cells a load writes
 * and that RowCount restarts at 0. Parameterised tests cover each sensor model's row layout under
 * every kind of line end, and which whole and real tokens are accepted. The remaining tests check
 * the header search, text encodings, exact messages, row and token limits, non-regular files, zero
 * bytes and huge sparse files. ExpectFileReadsAsText checks that a file read in pieces, or in two
 * halves, gives exactly what the same text gives from memory.
 */
#include "analysis/data_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace korvalix {
namespace {

using Status = DataFileResult::Status;
using Tokens = std::vector<std::string>;

// No row in these tests holds this value, so a cell still equal to it after a load was not
// written.
constexpr std::int32_t kUntouched = -777777;
// Ends each message that sends the user back to the data file; the expected messages append it.
constexpr std::string_view kHint = " \nCheck data file and try again!";
// What a number out of place adds about the selected model's layout.
constexpr std::string_view kAdvice100 =
    " \nThe selected model 100 (LUMAVEX1) expects rows of date, time and 2 numbers: the temperature in "
    "number 2, CH0 in number 1. If another model wrote this file, select that model and load the file again.";
// Both advice texts are compared whole with the reader's message after a misplaced number, so they
// must match its words exactly.
constexpr std::string_view kAdvice400 =
    " \nThe selected model 400 (LUMAVEX3 KEP VOR) expects rows of date, time and 9 numbers: the temperature in "
    "number 9, CH0 in number 1, CH1 in number 2, CH2 in number 3. If another model wrote this file, select that "
    "model and load the file again.";

// One table for the whole suite: it is 12.6 MB, as in the program.
class ReaderTest : public ::testing::Test {
protected:
    // Allocated once for the suite; SetUp refills it before each case instead of allocating a new
    // one.
    static void SetUpTestSuite() { table_ = std::make_unique<MeasurementTable>(); }
    static void TearDownTestSuite() { table_.reset(); }

    void SetUp() override
    {
        // Only the Int columns are refilled. Real cells are checked only where a load writes them,
        // or against the memory read.
        for (auto& column : table_->Int)
            column.fill(kUntouched);
        table_->RowCount = 5;  // a previous load; every read must start from 0
    }

    // The model is applied to layout_ before each read, because the reader works from that layout.
    // The file run.dat is rewritten on each call.
    DataFileResult Load(SensorModelCode code, std::string_view text)
    {
        ApplySensorModel(code, layout_);
        return ReadDataFile(dir_.write("run.dat", text), code, layout_, *table_);
    }

    // The file of `text`, read in pieces of each size (and in two halves from
    // `twoHalvesFrom` bytes of rows on), gives what the text gives from memory:
    // status, message, layout, rows and every cell of them.
    void ExpectFileReadsAsText(SensorModelCode code, const std::string& text, std::initializer_list<std::size_t> pieces,
                               std::uint64_t twoHalvesFrom)
    {
        // Reset here because a test may call this helper several times, and the memory read must
        // start from the same state as each file read.
        SetUp();
        ApplySensorModel(code, layout_);
        // The memory read is the reference. Its status, message, RowCount, resulting layout and
        // cells are kept before the table is reused.
        const DataFileResult expected = ReadDataText(text, code, layout_, *table_);
        const std::uint16_t rowCount = table_->RowCount;
        const ChannelLayout expectedLayout = layout_;
        // A full copy of the table holds the reference cells, since each file read overwrites
        // table_.
        const auto cells = std::make_unique<MeasurementTable>(*table_);
        const std::string path = dir_.write("pieces.dat", text);
        for (std::size_t piece : pieces) {
            SCOPED_TRACE(piece);
            // Each piece size starts from a refilled table and a freshly applied model, so a value
            // left by the previous read cannot pass for a correct one.
            SetUp();
            ApplySensorModel(code, layout_);
            // The two extra arguments set the size of each read and the number of bytes of rows
            // from which the file is read in two halves.
            const DataFileResult result = ReadDataFile(path, code, layout_, *table_, piece, twoHalvesFrom);
            EXPECT_EQ(result.status, expected.status);
            EXPECT_EQ(result.message, expected.message);
            // The layout is compared because a load can change it, as the monitoring flag and the
            // column count show.
            EXPECT_EQ(layout_, expectedLayout);
            // Asserted, because comparing cells up to a wrong count would only add misleading
            // failures.
            ASSERT_EQ(table_->RowCount, rowCount);
            for (int column = 0; column < kTableColumns; ++column)
                for (int row = 0; row < rowCount; ++row) {
                    ASSERT_EQ(table_->Int[column][row], cells->Int[column][row]) << column << " " << row;
                    ASSERT_EQ(table_->Real[column][row], cells->Real[column][row]) << column << " " << row;
                }
        }
    }

    // Static so that the one table outlives each test; inline lets it be defined inside the class.
    static inline std::unique_ptr<MeasurementTable> table_;
    test::ScratchFolder dir_;
    ChannelLayout layout_;
};

// Each token is followed by tokenGap and the last token of a row by rowGap, so the text ends with
// rowGap: Join({{"a", "b"}}, " ", "\n") gives "a b\n".
std::string Join(const std::vector<Tokens>& rows, std::string_view tokenGap, std::string_view rowGap)
{
    std::string text;
    for (const Tokens& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            text += row[i];
            text += i + 1 < row.size() ? tokenGap : rowGap;
        }
    }
    return text;
}

// A date token, a time token, the numbers, then the trailing tokens: Row({"1200", "25"}) has 5
// tokens, the count model 100 expects.
Tokens Row(std::vector<std::string> numbers, std::vector<std::string> trailing = {"OK"})
{
    Tokens row{"2026-03-14", "09:31:07"};
    row.insert(row.end(), numbers.begin(), numbers.end());
    row.insert(row.end(), trailing.begin(), trailing.end());
    return row;
}

// 32 whole numbers, column c holding base + c, and the monitoring program's two trailing tokens.
Tokens MonitoringRow(int base)
{
    // With the date, the time and the two trailing tokens, a monitoring row has 36 tokens.
    std::vector<std::string> numbers;
    for (int c = 0; c < 32; ++c)
        numbers.push_back(std::to_string(base + c));
    return Row(numbers, {"OK", "0"});
}

// ---------------------------------------------------------------------------
// Every row layout, each with the line ends placed differently.

struct Cell {
    int column, row;
    double value;
};

struct LayoutCase {
    std::string name;
    std::vector<SensorModelCode> codes;
    std::string header;
    std::vector<Tokens> rows;
    std::vector<Cell> wholes;  // in the integer column and the real column
    std::vector<Cell> reals;   // in the real column only; the integer column untouched
    // The MonitorFile value the layout must hold after the load.
    std::uint16_t monitorFile;
};

// DATE stands on the third line, after two header lines.
const std::string kSensorHeader = "Temperature run\nSensor LUMAVEX\nDATE TIME VALUES STATUS\n";
// Its first line holds the marker that makes the file count as a monitoring file.
const std::string kMonitoringHeader = "Data Monitoring Results\nOperator: bench 2\nDATE TIME C0 C1 C2 ...\n";

// Each case is loaded under every code in its list, as those models share one layout. Wholes are
// checked in both columns; reals only in the real column, with the integer column still at
// kUntouched.
std::vector<LayoutCase> LayoutCases()
{
    return {
        {"Model100",
         {100},
         kSensorHeader,
         {Row({"1200", "25"}), Row({"1210", "26"})},
         {{0, 0, 1200}, {0, 1, 1210}, {1, 0, 25}, {1, 1, 26}},
         {},
         0},
        {"Model600Family",
         {600, 800, 900},
         kSensorHeader,
         {Row({"2100", "1800", "31", "5"}), Row({"-2110", "1790", "32", "6"})},
         {{0, 0, 2100}, {1, 0, 1800}, {2, 0, 31}, {3, 0, 5}, {0, 1, -2110}, {3, 1, 6}},
         {},
         0},
        {"Model540",
         {540},
         kSensorHeader,
         {Row({"10", "11", "12", "13", "14", "15", "16", "40"}), Row({"20", "21", "22", "23", "24", "25", "26", "41"})},
         {{0, 0, 10}, {2, 0, 12}, {6, 0, 16}, {7, 0, 40}, {7, 1, 41}},
         {},
         0},
        {"Model400MixedRow",
         {400},
         kSensorHeader,
         {Row({"100", "200", "300", "1.5", "2.5", "3.5", "4.5", "7", "31"}),
          Row({"101", "201", "301", "-0.25", "1e3", "7", "+.5", "8", "32"})},
         {{0, 0, 100}, {1, 0, 200}, {2, 0, 300}, {7, 0, 7}, {8, 0, 31}, {0, 1, 101}, {8, 1, 32}},
         {{3, 0, 1.5}, {4, 0, 2.5}, {5, 0, 3.5}, {6, 0, 4.5}, {3, 1, -0.25}, {4, 1, 1000}, {5, 1, 7}, {6, 1, 0.5}},
         0},
        {"Model200Family",
         {200, 300, 500, 520, 700},
         kSensorHeader,
         {Row({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "55"}),
          Row({"11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "56"})},
         {{0, 0, 1}, {2, 0, 3}, {9, 0, 10}, {10, 0, 55}, {10, 1, 56}, {0, 1, 11}},
         {},
         0},
        // The monitoring program writes whole numbers only, model 400 included.
        {"Monitoring400",
         {400},
         kMonitoringHeader,
         {MonitoringRow(1000), MonitoringRow(2000)},
         {{0, 0, 1000},
          {3, 0, 1003},
          {17, 0, 1017},
          {18, 0, 1018},
          {19, 0, 1019},
          {22, 0, 1022},
          {31, 0, 1031},
          {22, 1, 2022},
          {31, 1, 2031}},
         {},
         1},
        {"Monitoring200",
         {200},
         kMonitoringHeader,
         {MonitoringRow(500), MonitoringRow(600), MonitoringRow(700)},
         {{0, 0, 500}, {10, 0, 510}, {31, 2, 731}},
         {},
         1},
    };
}

// How tokens, and rows, are separated in the generated text.
struct LineEnds {
    std::string name, tokenGap, rowGap;
};

// Parameter printouts show the case name instead of a dump of the struct's bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}
void PrintTo(const LineEnds& c, std::ostream* os)
{
    *os << c.name;
}

// AllOnOneLine joins rows with a blank, so rows can be told apart only by their token count.
// BlankLinesBetween adds empty and blank lines, which must be skipped.
const LineEnds kLineEnds[] = {
    {"RowPerLine", " ", "\n"},        {"RowPerCrLfLine", "\t", "\r\n"},          {"AllOnOneLine", " ", " "},
    {"TokenPerLine", "\r\n", "\r\n"}, {"BlankLinesBetween", " \t ", "\n\n  \n"},
};

class ReaderLayoutTest : public ReaderTest, public ::testing::WithParamInterface<std::tuple<LayoutCase, LineEnds>> {};

TEST_P(ReaderLayoutTest, ReadsEveryColumnOfEveryRow)
{
    const auto& [layoutCase, lineEnds] = GetParam();
    for (SensorModelCode code : layoutCase.codes) {
        SCOPED_TRACE(code);
        // Refilled for each model, because one parameter loads the same text several times.
        SetUp();
        const std::string text = layoutCase.header + Join(layoutCase.rows, lineEnds.tokenGap, lineEnds.rowGap);
        const DataFileResult result = Load(code, text);
        ASSERT_EQ(result.status, Status::Loaded) << result.message;
        EXPECT_TRUE(result.message.empty());
        // Every row of the case must load, and no more.
        EXPECT_EQ(table_->RowCount, layoutCase.rows.size());
        EXPECT_EQ(layout_.MonitorFile, layoutCase.monitorFile);
        for (const Cell& cell : layoutCase.wholes) {
            EXPECT_EQ(table_->Int[cell.column][cell.row], cell.value)
                << "column " << cell.column << " row " << cell.row;
            EXPECT_EQ(table_->Real[cell.column][cell.row], cell.value)
                << "column " << cell.column << " row " << cell.row;
        }
        for (const Cell& cell : layoutCase.reals) {
            EXPECT_EQ(table_->Real[cell.column][cell.row], cell.value)
                << "column " << cell.column << " row " << cell.row;
            // A real entry leaves the integer column untouched.
            EXPECT_EQ(table_->Int[cell.column][cell.row], kUntouched)
                << "column " << cell.column << " row " << cell.row;
        }
    }
}

// 7 layouts × 5 line-end variants give 35 tests, each named layout_lineEnds.
INSTANTIATE_TEST_SUITE_P(AllLayouts, ReaderLayoutTest,
                         ::testing::Combine(::testing::ValuesIn(LayoutCases()), ::testing::ValuesIn(kLineEnds)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------------------
// The header.

std::string HeaderWithDateOnLine(int line)
{
    // line − 1 comment lines, then the DATE line as line number `line`.
    std::string text;
    for (int i = 1; i < line; ++i)
        text += "comment line " + std::to_string(i) + "\n";
    return text + "DATE TIME CH0 TEMP\n";
}

TEST_F(ReaderTest, DateCaptionEndsTheHeaderWithinThirtyLines)
{
    // 1, 29 and 30 all lie within the 30 lines searched; 30 is the last of them.
    for (int line : {1, 29, 30}) {
        SCOPED_TRACE(line);
        SetUp();
        const DataFileResult result = Load(100, HeaderWithDateOnLine(line) + Join({Row({"1200", "25"})}, " ", "\n"));
        ASSERT_EQ(result.status, Status::Loaded);
        EXPECT_EQ(table_->RowCount, 1);
        EXPECT_EQ(table_->Int[0][0], 1200);
    }
}

TEST_F(ReaderTest, NoDateCaptionWithinThirtyLinesIsReported)
{
    const std::string cases[] = {
        HeaderWithDateOnLine(31) + Join({Row({"1200", "25"})}, " ", "\n"),
        "only\nthree\nlines\n",
        "Temp\xe9rature en Latin-1\n",
        "date time in lower case\n2026-03-14 09:31:07 1200 25 OK\n",
    };
    for (const std::string& text : cases) {
        SetUp();
        const DataFileResult result = Load(100, text);
        EXPECT_EQ(result.status, Status::NoDateLine);
        EXPECT_EQ(result.message, "Can not find string DATE. \nCheck data file and try again!");
        // RowCount drops from the fixture's 5 to 0 even though nothing loads.
        EXPECT_EQ(table_->RowCount, 0);
    }
}

// A UTF-16 or UTF-32 copy of a text, with or without a byte-order mark.
std::string Widened(std::string_view text, int width, bool bigEndian, bool mark)
{
    // Each byte becomes a code unit of width bytes, low byte first unless bigEndian: 'D' at width
    // 2 becomes 'D' followed by a zero byte. The mark, 0xFEFF, is put the same way.
    std::string out;
    const auto put = [&](char32_t c) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (bigEndian ? width - 1 - i : i);
            out += static_cast<char>((c >> shift) & 0xFF);
        }
    };
    if (mark)
        put(0xFEFF);
    for (char c : text)
        put(static_cast<unsigned char>(c));
    return out;
}

TEST_F(ReaderTest, AFileWithoutTextSaysWhatItIs)
{
    // One header line, the DATE line and one model 100 row, with CR LF line ends.
    const std::string run = "Temperature run\r\nDATE TIME CH0 TEMP STATUS\r\n2026-03-14 09:31:07 1200 25 OK\r\n";
    const std::string hint = " \nCheck data file and try again!";
    const auto unreadable = [&](const std::string& encoding) {
        return "This file is " + encoding +
               " text; data files are read as ASCII or UTF-8 only, so its DATE line cannot be found. Save the file "
               "as plain ASCII or UTF-8 text and load it again." +
               hint;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
        std::string sentence;  // the command-line tool's words
    } cases[] = {
        {"empty", "", std::string(kEmptyDataFileMessage),
         "The file is empty: no line with DATE, so this is not a data file of a temperature run."},
        {"UTF-16 LE with mark", Widened(run, 2, false, true), unreadable("UTF-16 (little-endian)"), ""},
        {"UTF-16 LE", Widened(run, 2, false, false), unreadable("UTF-16 (little-endian)"), ""},
        {"UTF-16 BE with mark", Widened(run, 2, true, true), unreadable("UTF-16 (big-endian)"), ""},
        {"UTF-16 BE", Widened(run, 2, true, false), unreadable("UTF-16 (big-endian)"), ""},
        {"UTF-32 LE with mark", Widened(run, 4, false, true), unreadable("UTF-32 (little-endian)"), ""},
        {"UTF-32 BE", Widened(run, 4, true, false), unreadable("UTF-32 (big-endian)"), ""},
        {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0", 20) + std::string(300, '\x07'),
         std::string(kBinaryDataFileMessage), ""},
        {"ASCII without DATE", "Temperature run\r\nTIME CH0\r\n", std::string(kNoDateLineMessage),
         "no line with DATE in the first 30 lines: this is not a data file of a temperature run."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const DataFileResult result = Load(100, c.bytes);
        // The empty file, each wide encoding and the binary file all end as NoDateLine; only the
        // message tells them apart.
        EXPECT_EQ(result.status, Status::NoDateLine);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(table_->RowCount, 0);
        // Where no separate sentence is given, the tool's sentence is the message without the
        // hint.
        if (!c.sentence.empty())
            EXPECT_EQ(DataFileResultSentence(result), c.sentence);
        else
            EXPECT_EQ(DataFileResultSentence(result), c.message.substr(0, c.message.size() - hint.size()));
        // The same from memory.
        EXPECT_EQ(ReadDataText(c.bytes, 100, layout_, *table_).message, c.message);
    }
    // A UTF-8 file with a byte-order mark is text and loads.
    SetUp();
    const DataFileResult withMark = Load(100, "\xEF\xBB\xBF" + run);
    ASSERT_EQ(withMark.status, Status::Loaded) << withMark.message;
    EXPECT_EQ(table_->RowCount, 1);
}

TEST_F(ReaderTest, ARowOfAnotherLengthAsksWhetherTheFileIsOfAnotherModel)
{
    // Each row has 2 + 11 + 1 = 14 tokens, while model 100 expects 2 + 2 + 1 = 5.
    const std::string model200Rows =
        "DATE TIME CH0 CH1 CH2 ...\r\n" + Join({Row({"1200", "1300", "1400", "1", "2", "3", "4", "5", "6", "7", "25"}),
                                                Row({"1201", "1301", "1401", "1", "2", "3", "4", "5", "6", "7", "26"})},
                                               " ", "\r\n");
    // Rows of 5 tokens, while model 400 expects 2 + 9 + 1 = 12.
    const std::string model100Rows =
        "DATE TIME CH0 TEMP STATUS\n" + Join({Row({"1200", "25"}), Row({"1210", "26"})}, " ", "\n");
    struct Case {
        const char* name;
        SensorModelCode model;
        std::string text;
        std::string message;
    } cases[] = {
        // Read as model 100, the third row's last number is the status "OK" of the first line.
        {"longer rows", 100, model200Rows,
         "The row with \"OK\" has 14 columns, model 100 (LUMAVEX1) expects 5: is this a file of another model?" +
             std::string(kAdvice100) + std::string(kHint)},
        {"shorter rows", 400, model100Rows,
         "The row with \"OK\" has 5 columns, model 400 (LUMAVEX3 KEP VOR) expects 12: is this a file of another "
         "model?" +
             std::string(kAdvice400) + std::string(kHint)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const DataFileResult result = Load(c.model, c.text);
        EXPECT_EQ(result.status, Status::BadToken);
        EXPECT_EQ(result.message, c.message);
        // A row of the wrong length means no rows load at all.
        EXPECT_EQ(table_->RowCount, 0);
    }
}

TEST_F(ReaderTest, DateInsideALongerWordEndsTheHeader)
{
    // UPDATED contains DATE, so that line ends the header. The one row after it loads, and its 25
    // lands in column 1.
    const DataFileResult result = Load(100, "File UPDATED 2026-03-14\n2026-03-14 09:31:07 1200 25 OK\n");
    ASSERT_EQ(result.status, Status::Loaded);
    EXPECT_EQ(table_->RowCount, 1);
    EXPECT_EQ(table_->Int[1][0], 25);
}

TEST_F(ReaderTest, MonitoringMarkersCountOnlyInTheHeader)
{
    const std::string monitoringRow = Join({MonitoringRow(100)}, " ", "\n");
    const std::string sensorRow = Join({Row({"1200", "25"})}, " ", "\n");
    const std::string longPrefix(300, 'x');
    // A marker before the DATE line, or on it, sets MonitorFile. A marker on a data row, in
    // capitals, or past character 255 of its line does not, and the rows are then read as model
    // 100 rows.
    struct Case {
        const char* name;
        std::string text;
        std::uint16_t monitorFile;
        std::uint16_t rows;
    } cases[] = {
        {"MarkerAndDateOnOneLine", "Data Monitoring Results  DATE TIME\n" + monitoringRow, 1, 1},
        {"OmbreluxBeforeDate", "Ombrelux logger 3.1\nDATE\n" + monitoringRow, 1, 1},
        {"MarkerTwice", "Ombrelux\nData Monitoring Results\nDATE\n" + monitoringRow, 1, 1},
        {"OmbreluxAfterDateIsData", "DATE\nOmbrelux 09:31:07 1200 25 OK\n", 0, 1},
        {"MarkersAreCaseSensitive", "OMBRELUX data monitoring results\nDATE\n" + sensorRow, 0, 1},
        {"MarkerBeyondCharacter255", longPrefix + " Ombrelux\nDATE\n" + sensorRow, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const DataFileResult result = Load(100, c.text);
        ASSERT_EQ(result.status, Status::Loaded) << result.message;
        EXPECT_EQ(layout_.MonitorFile, c.monitorFile);
        // A monitoring file takes 32 numbers a row, a model 100 file 2.
        EXPECT_EQ(layout_.ColumnsPerRow, c.monitorFile ? 32 : 2);
        EXPECT_EQ(table_->RowCount, c.rows);
    }
}

TEST_F(ReaderTest, OnlyTheFirst255CharactersOfAHeaderLineAreExamined)
{
    // "DATE" past character 255 does not end the header, and the rest of that
    // long line is skipped, not read as data.
    const std::string text = std::string(260, '-') + "DATE 1 2 3\nDATE\n" + Join({Row({"1200", "25"})}, " ", "\n");
    const DataFileResult result = Load(100, text);
    ASSERT_EQ(result.status, Status::Loaded) << result.message;
    EXPECT_EQ(table_->RowCount, 1);
    EXPECT_EQ(table_->Int[0][0], 1200);

    // 251 dashes and DATE make 255 characters, so DATE ends exactly at the last character examined
    // and is found.
    std::string exactly255(251, '-');
    exactly255 += "DATE";
    ASSERT_EQ(Load(100, exactly255 + "\n" + Join({Row({"1300", "26"})}, " ", "\n")).status, Status::Loaded);
    EXPECT_EQ(table_->Int[0][0], 1300);
}

// ---------------------------------------------------------------------------
// The data section.

TEST_F(ReaderTest, FileWithoutRowsSaysSo)
{
    // A row cut short counts for nothing, so the last one also yields no row.
    for (const char* text :
         {"DATE TIME CH0 TEMP\n", "DATE TIME CH0 TEMP", "DATE\n \r\n\t\n", "DATE\n2026-03-14 09:31:07 1200 25"}) {
        SCOPED_TRACE(text);
        SetUp();
        const DataFileResult result = Load(100, text);
        // A header alone, blank lines after DATE, and a row lacking its last token each load no
        // rows.
        EXPECT_EQ(result.status, Status::NoDataRows);
        EXPECT_EQ(result.message, "No data rows found after the line with DATE. \nCheck data file and try again!");
        EXPECT_EQ(table_->RowCount, 0);
    }
}

TEST_F(ReaderTest, CrOnlyLineEndsReadLikeLfAndCrLf)
{
    // DATE on line 30, the monitoring marker on line 1: every kind of line end
    // must count as exactly one, in the header as in the rows.
    std::string lf = "Data Monitoring Results\n";
    for (int i = 2; i < 30; ++i)
        lf += "comment line " + std::to_string(i) + "\n";
    lf += "DATE TIME C0 C1 ...\n" + Join({MonitoringRow(100), MonitoringRow(200)}, " ", "\n");
    std::string cr = lf, crlf;
    // Every LF becomes a lone CR.
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    // Every LF becomes CR LF.
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

    for (const auto& [name, text] : {std::pair{"LF", lf}, std::pair{"CR", cr}, std::pair{"CR LF", crlf}}) {
        SCOPED_TRACE(name);
        SetUp();
        const DataFileResult result = Load(200, text);
        ASSERT_EQ(result.status, Status::Loaded) << result.message;
        EXPECT_EQ(layout_.MonitorFile, 1);
        EXPECT_EQ(table_->RowCount, 2);
        EXPECT_EQ(table_->Int[0][0], 100);
        // Row 1 is MonitoringRow(200), so column 31 holds 231.
        EXPECT_EQ(table_->Int[31][1], 231);
    }
}

TEST_F(ReaderTest, StopsAfter32767Rows)
{
    std::string text = "DATE\n";
    // Three rows more than the table holds; the load still succeeds, and the extra rows are not
    // stored.
    for (int r = 0; r < kTableRows + 3; ++r)
        text += "2026-03-14 09:31:07 " + std::to_string(r) + " 25 OK\n";
    ASSERT_EQ(Load(100, text).status, Status::Loaded);
    EXPECT_EQ(table_->RowCount, kTableRows);
    // Row r holds r in column 0, so the last row kept holds kTableRows − 1.
    EXPECT_EQ(table_->Int[0][kTableRows - 1], kTableRows - 1);
}

TEST_F(ReaderTest, RowCutShortByTheEndOfTheFileIsNotCounted)
{
    const std::string full = Join({Row({"1200", "25"}), Row({"1210", "26"})}, " ", "\n");
    const std::string fullMonitoring = Join({MonitoringRow(100), MonitoringRow(200)}, " ", "\n");
    // Each tail is a third row missing tokens: the date only, up to the time, up to CH0, or all
    // but the status. The monitoring tails stop after 60 characters, or just before the last
    // token.
    struct Case {
        SensorModelCode code;
        std::string header, rows, tail;
    } cases[] = {
        {100, "DATE\n", full, "2026-03-14"},
        {100, "DATE\n", full, "2026-03-14 09:31:09"},
        {100, "DATE\n", full, "2026-03-14 09:31:09 1220"},
        {100, "DATE\n", full, "2026-03-14 09:31:09 1220 27\n"},
        {400, "Data Monitoring Results\nDATE\n", fullMonitoring, Join({MonitoringRow(300)}, " ", "\n").substr(0, 60)},
        {400, "Data Monitoring Results\nDATE\n", fullMonitoring,
         Join({MonitoringRow(300)}, " ", "\n").substr(0, Join({MonitoringRow(300)}, " ", "\n").size() - 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        SetUp();
        const DataFileResult result = Load(c.code, c.header + c.rows + c.tail);
        ASSERT_EQ(result.status, Status::Loaded) << result.message;
        // Only the two complete rows count.
        EXPECT_EQ(table_->RowCount, 2);
    }
}

TEST_F(ReaderTest, TokensLongerThan19CharactersAreReadWhole)
{
    // Tokens of 25 characters are read whole: as the status, the date and the time they are
    // ignored, and a 25-digit zero-padded number reads as 25.
    const std::string longText(25, 'T');
    const std::string text = "DATE\n" + Join({Row({"1200", "0000000000000000000000025"}, {longText}),
                                              {longText, longText, "1210", "26", "OK"}},
                                             " ", "\n");
    ASSERT_EQ(Load(100, text).status, Status::Loaded);
    EXPECT_EQ(table_->RowCount, 2);
    EXPECT_EQ(table_->Int[1][0], 25);
    EXPECT_EQ(table_->Int[0][1], 1210);
    EXPECT_EQ(table_->Int[1][1], 26);
}

// Model 400 sensor rows: column 0 takes a whole number, column 3 a real one.
struct TokenCase {
    const char* token;
    int column;
    bool accepted;
    double value;           // when accepted
    const char* complaint;  // when refused
};

// Whole numbers must fit the 32-bit signed range and hold only digits after one optional sign.
// Real numbers take decimal and exponent forms, but not hexadecimal, NaN, infinity, a comma or an
// out-of-range value.
const TokenCase kTokenCases[] = {
    {"2147483647", 0, true, 2147483647.0, nullptr},
    {"-2147483648", 0, true, -2147483648.0, nullptr},
    {"+17", 0, true, 17, nullptr},
    {"007", 0, true, 7, nullptr},
    {"-0", 0, true, 0, nullptr},
    {"1e3", 3, true, 1000, nullptr},
    {"-.5", 3, true, -0.5, nullptr},
    {"+2.5", 3, true, 2.5, nullptr},
    {"3.", 3, true, 3, nullptr},
    {"42", 3, true, 42, nullptr},
    {"2147483648", 0, false, 0, "is out of the range of whole numbers."},
    {"-2147483649", 0, false, 0, "is out of the range of whole numbers."},
    {"99999999999999999999", 0, false, 0, "is out of the range of whole numbers."},
    {"12a", 0, false, 0, "is not a whole number."},
    {"1.5", 0, false, 0, "is not a whole number."},
    {"0x10", 0, false, 0, "is not a whole number."},
    {"--5", 0, false, 0, "is not a whole number."},
    {"+-5", 0, false, 0, "is not a whole number."},
    {"+", 0, false, 0, "is not a whole number."},
    {"1e999", 3, false, 0, "is out of the range of real numbers."},
    {"nan", 3, false, 0, "is not a number."},
    {"-inf", 3, false, 0, "is not a number."},
    {"1,5", 3, false, 0, "is not a number."},
    {"+-1", 3, false, 0, "is not a number."},
    {"0x1p3", 3, false, 0, "is not a number."},
    {"1.5e", 3, false, 0, "is not a number."},
};

void PrintTo(const TokenCase& c, std::ostream* os)
{
    *os << (c.column == 0 ? "whole " : "real ") << c.token;
}

class ReaderTokenTest : public ReaderTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(ReaderTokenTest, AcceptsNumbersOfTheRequiredKindOnly)
{
    const TokenCase& c = GetParam();
    // The token replaces one cell of the second row, so a refusal names data row 2.
    std::vector<std::string> second{"101", "201", "301", "0.5", "1.5", "2.5", "3.5", "8", "32"};
    second[c.column] = c.token;
    const std::string text =
        "DATE\n" + Join({Row({"100", "200", "300", "1.5", "2.5", "3.5", "4.5", "7", "31"}), Row(second)}, " ", "\n");
    const DataFileResult result = Load(400, text);
    if (c.accepted) {
        ASSERT_EQ(result.status, Status::Loaded) << result.message;
        EXPECT_EQ(table_->RowCount, 2);
        EXPECT_EQ(table_->Real[c.column][1], c.value);
        if (c.column == 0) {
            // A whole token fills both columns; the real column holds it as a double.
            EXPECT_EQ(table_->Int[0][1], static_cast<std::int32_t>(c.value));
        }
    } else {
        EXPECT_EQ(result.status, Status::BadToken);
        EXPECT_EQ(table_->RowCount, 0);
        // The complaint is followed by the model 400 advice and the hint.
        EXPECT_EQ(result.message, std::string("Data row 2: \"") + c.token + "\" " + c.complaint +
                                      std::string(kAdvice400) + std::string(kHint));
    }
}

INSTANTIATE_TEST_SUITE_P(Tokens, ReaderTokenTest, ::testing::ValuesIn(kTokenCases));

TEST_F(ReaderTest, BadTokenMessageShowsAPrintableExcerpt)
{
    const std::string junk = std::string("ab\x01\xc3\xa9") + std::string(60, 'z');
    const DataFileResult result = Load(100, "DATE\n2026-03-14 09:31:07 " + junk + " 25 OK\n");
    ASSERT_EQ(result.status, Status::BadToken);
    EXPECT_EQ(result.message, "Data row 1: \"ab???" + std::string(35, 'z') + "...\" is not a whole number." +
                                  std::string(kAdvice100) + std::string(kHint));
}

TEST_F(ReaderTest, MissingFileLoadsNothingAndSaysNothing)
{
    ApplySensorModel(100, layout_);
    // A missing file gives OpenFailed with an empty message, so nothing is shown to the user.
    const DataFileResult result = ReadDataFile((dir_.path() / "missing.dat").string(), 100, layout_, *table_);
    EXPECT_EQ(result.status, Status::OpenFailed);
    EXPECT_TRUE(result.message.empty());
    EXPECT_EQ(table_->RowCount, 0);
}

TEST_F(ReaderTest, OnlyRegularFilesAreReadAndNothingBlocks)
{
    // Named run.dat so that the FIFO stands where a data file would.
    const std::string fifo = (dir_.path() / "run.dat").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* kind;
    } cases[] = {{fifo, "a FIFO"}, {dir_.path().string(), "a folder"}, {"/dev/zero", "a device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SetUp();
        ApplySensorModel(100, layout_);
        // A read that blocked (a FIFO without writer) or never ended (/dev/zero)
        // would hang the test: it runs on a thread of its own, under a deadline.
        auto load = std::async(std::launch::async, [&] { return ReadDataFile(c.path, 100, layout_, *table_); });
        // Twenty seconds is the deadline for a read that is expected to return at once.
        if (load.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // ends a blocked FIFO read
            if (writer >= 0)
                ::close(writer);
            FAIL() << "the read did not return";
        }
        const DataFileResult result = load.get();
        // The FIFO, the folder and the device are each refused by kind, with the path quoted in
        // the message.
        EXPECT_EQ(result.status, Status::NotRegularFile);
        EXPECT_EQ(result.message,
                  "\"" + c.path + "\" is " + c.kind + ", not a regular file. \nChoose a data file and try again!");
        EXPECT_EQ(table_->RowCount, 0);
    }
}

// ---------------------------------------------------------------------------
// Reading a file in pieces.

// The same text read from memory and from a file cut into pieces of every
// small size gives the same result, whatever the pieces cut through.
TEST_F(ReaderTest, FilesReadInPiecesGiveWhatTheTextGives)
{
    // Two rows joined by blank-and-tab gaps and CR LF. The second row has a negative number, a
    // 25-digit zero-padded value and a text trailing token.
    const std::string rows =
        Join({Row({"1200", "25"}), Row({"-1210", "0000000000000000000000026"}, {"TRAILING"})}, " \t", "\r\n");
    struct Case {
        const char* name;
        SensorModelCode code;
        std::string text;
    } cases[] = {
        {"CR LF header and rows", 100, "Run\r\nDATE TIME\r\n" + rows},
        {"CR only", 100, "Run\rDATE TIME\r" + rows},
        {"long header line", 100, std::string(600, 'h') + "\nDATE\r\r\n" + rows},
        {"monitoring", 200, kMonitoringHeader + Join({MonitoringRow(7), MonitoringRow(8)}, " ", "\n")},
        {"mixed row", 400,
         "DATE\n" + Join({Row({"100", "200", "300", "1.5", "2.5e-3", "-3.5", "4.5", "7", "31"})}, " ", "\n")},
        {"bad token", 100, "DATE\n" + rows + "2026-03-14 09:31:09 12x4 27 OK\n"},
        {"cut short", 100, "DATE\n" + rows + "2026-03-14 09:31:09 1220"},
        {"no date", 100, "a\nb\r\nc\rd"},
        {"UTF-16", 100, Widened("DATE\r\n" + rows, 2, false, true)},
        {"row of another length", 400, "DATE\n" + rows},
        {"no rows", 100, "DATE\r\n \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Piece sizes from 1 to 64 bytes cut through tokens, line ends and the wide text.
        // kDataTwoHalvesFrom is the threshold the reader uses otherwise.
        ExpectFileReadsAsText(c.code, c.text, {1, 2, 3, 5, 8, 13, 64}, kDataTwoHalvesFrom);
    }
}

// Many rows are read in two halves at once, the second starting at a line end
// near the middle as row "line ends before it". Whatever the lines hold, the
// result is what one reader gives: here the halves are taken for every file.
TEST_F(ReaderTest, RowsReadInTwoHalvesGiveWhatOneReaderGives)
{
    // Row i holds 1000 + from + i and (from + i) % 90, so the rows of a case differ in their first
    // number.
    const auto rows = [](int count, int from = 0) {
        std::vector<Tokens> out;
        for (int i = 0; i < count; ++i)
            out.push_back(Row({std::to_string(1000 + from + i), std::to_string((from + i) % 90)}));
        return out;
    };
    const std::string lines = Join(rows(400), " ", "\n");
    // Rows 0 to 199 and rows 200 to 399, for files that put something between the two halves.
    const std::string firstHalf = Join(rows(200), " ", "\n"), secondHalf = Join(rows(200, 200), " ", "\n");
    const std::string badRow = "2026-03-14 09:31:09 12x4 27 OK\n";
    std::string wrapped =
        Join(rows(50), " ", "\n") + Join(rows(100, 50), " ", " ") + "\n" + Join(rows(250, 150), " ", "\n");
    std::string monitoring;
    // 300 monitoring rows of 36 tokens each.
    for (int i = 0; i < 300; ++i)
        monitoring += Join({MonitoringRow(i)}, " ", "\n");
    struct Case {
        const char* name;
        SensorModelCode code;
        std::string text;
    } cases[] = {
        {"one row a line", 100, "DATE\n" + lines},
        {"CR LF", 100, "DATE\r\n" + Join(rows(400), " ", "\r\n")},
        {"CR only: no line end to count", 100, "DATE\r" + Join(rows(400), " ", "\r")},
        {"blank lines in the first half", 100, "DATE\n\n\n" + firstHalf + "\n\n" + secondHalf},
        {"rows on one line in the first half", 100, "DATE\n" + wrapped},
        {"a row over two lines in the first half", 100,
         "DATE\n" + Join(rows(20), " ", "\n") + "2026-03-14 09:31:07\n1200 25 OK\n" + Join(rows(380), " ", "\n")},
        {"bad number in the second half", 100, "DATE\n" + firstHalf + secondHalf + badRow + firstHalf},
        {"bad numbers in both halves", 100, "DATE\n" + badRow + firstHalf + secondHalf + badRow},
        {"last row cut short", 100, "DATE\n" + lines + "2026-03-14 09:31:09 1220"},
        {"monitoring", 200, kMonitoringHeader + monitoring},
        {"more rows than the table holds", 100, "DATE\n" + Join(rows(kTableRows + 40), " ", "\n")},
        {"the table full in the first half", 100,
         "DATE\n" + Join(rows(kTableRows + 2), " ", "\n") + std::string(3 << 20, '\n') + lines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // twoHalvesFrom 1 makes every file read in halves. Pieces of 7 bytes, 4096 bytes and a
        // full read piece change where each read ends.
        ExpectFileReadsAsText(c.code, c.text, {7, 4096, kDataReadPiece}, 1);
    }
}

TEST_F(ReaderTest, TokensLongerThan4096CharactersAreRefused)
{
    // A token of kLongestDataToken characters is accepted; one more character is refused.
    const std::string longest(kLongestDataToken, 'T'), tooLong(kLongestDataToken + 1, 'T');
    const std::string zeros = std::string(kLongestDataToken, '0');
    // Longer than one read piece, so the token cannot fit in any single buffer.
    const std::string beyondTheBuffer(kDataReadPiece + 10, '7');
    struct Case {
        const char* name;
        std::string text;
        std::string complaint;  // empty: loads
    } cases[] = {
        {"text token of 4096", "DATE\n" + longest + " 09:31:07 1200 25 OK\n", ""},
        {"number of 4096 digits", "DATE\n2026-03-14 09:31:07 " + zeros + " 25 OK\n", ""},
        {"text token of 4097", "DATE\n2026-03-14 09:31:07 1200 25 OK\n" + tooLong + " 09:31:08 1 2 OK\n",
         "Data row 2: \"" + std::string(40, 'T') + "...\" is longer than 4096 characters."},
        {"number of 4097 digits", "DATE\n2026-03-14 09:31:07 0" + zeros + " 25 OK\n",
         "Data row 1: \"" + std::string(40, '0') + "...\" is longer than 4096 characters."},
        {"number larger than the read buffer", "DATE\n2026-03-14 09:31:07 " + beyondTheBuffer + " 25 OK\n",
         "Data row 1: \"" + std::string(40, '7') + "...\" is longer than 4096 characters."},
        {"trailing token at the end of the file", "DATE\n2026-03-14 09:31:07 1200 25 " + beyondTheBuffer,
         "Data row 1: \"" + std::string(40, '7') + "...\" is longer than 4096 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const DataFileResult result = Load(100, c.text);
        if (c.complaint.empty()) {
            ASSERT_EQ(result.status, Status::Loaded) << result.message;
            EXPECT_EQ(table_->RowCount, 1);
        } else {
            EXPECT_EQ(result.status, Status::BadToken);
            // The excerpt is the first 40 characters followed by "..."; no model advice follows a
            // length complaint.
            EXPECT_EQ(result.message, c.complaint + std::string(kHint));
            EXPECT_EQ(table_->RowCount, 0);
        }
        ApplySensorModel(100, layout_);
        // Memory and file give the same message.
        EXPECT_EQ(ReadDataText(c.text, 100, layout_, *table_).message, result.message);
    }
}

TEST_F(ReaderTest, HeaderSearchEndsWithinItsFirstMegabyte)
{
    const std::string rows = Join({Row({"1200", "25"})}, " ", "\n");
    // A long first line is skipped, across several buffers, up to the limit.
    const std::string withinLimit(kLongestDataHeader - 10, 'x');
    ASSERT_EQ(Load(100, withinLimit + "\nDATE\n" + rows).status, Status::Loaded);
    EXPECT_EQ(table_->RowCount, 1);

    // A first line over the limit, with DATE either on the next line or at its end, and DATE
    // followed by kLongestDataHeader blanks: each ends the search without a DATE line.
    for (const std::string& header :
         {std::string(kLongestDataHeader + 1, 'x') + "\nDATE\n", std::string(kLongestDataHeader + 1, 'x') + " DATE\n",
          "DATE" + std::string(kLongestDataHeader, ' ') + "\n"}) {
        SetUp();
        const DataFileResult result = Load(100, header + rows);
        EXPECT_EQ(result.status, Status::NoDateLine);
        EXPECT_EQ(table_->RowCount, 0);
    }
}

// A file of 40 GB (sparse, beyond its rows) loads its first 32767 rows and
// reads no further than them.
TEST_F(ReaderTest, HugeFileLoadsItsFirstRows)
{
    // One row more than the table holds; truncate then extends the file to 40 GiB with a hole,
    // which reads as zero bytes.
    std::string text = "DATE\n";
    for (int r = 0; r <= kTableRows; ++r)
        text += "2026-03-14 09:31:07 " + std::to_string(r) + " 25 OK\n";
    const std::string path = dir_.write("huge.dat", text);
    // 40 × 2^30 = 42,949,672,960 bytes.
    constexpr off_t kFortyGigabytes = off_t{40} << 30;
    if (::truncate(path.c_str(), kFortyGigabytes) != 0)
        GTEST_SKIP() << "the temporary file system holds no 40 GB sparse file: " << std::strerror(errno);
    ApplySensorModel(100, layout_);
    const DataFileResult result = ReadDataFile(path, 100, layout_, *table_);
    ::truncate(path.c_str(), 0);
    ASSERT_EQ(result.status, Status::Loaded) << result.message;
    // The table fills and the zeros beyond the rows are not refused, so reading ended with the
    // full table.
    EXPECT_EQ(table_->RowCount, kTableRows);
    EXPECT_EQ(table_->Int[0][kTableRows - 1], kTableRows - 1);
}

// Bytes this process has read from files so far (read, pread), as the kernel counts them.
std::uint64_t BytesReadSoFar()
{
    // The rchar line counts the bytes this process has read. Without the file or that line the
    // function gives 0.
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value)
        if (name == "rchar:")
            return value;
    return 0;
}

// A zero byte among the rows ends them at its row, in whichever token it
// stands: a date or time token was never looked at, and a short run at the
// end read as a row cut short, so the file loaded as if whole.
TEST_F(ReaderTest, AZeroByteAmongTheRowsIsRefusedAtItsRow)
{
    // Two complete rows, so a zero byte after them is reported at row 3.
    const std::string two = "DATE\n" + Join({Row({"1200", "25"}), Row({"1210", "26"})}, " ", "\n");
    const std::string zero(1, '\0');
    // Each case's row number counts the rows before the zero byte: after the two rows it is 3,
    // inside the first row it is 1.
    struct Case {
        const char* name;
        std::string text;
        int row;  // named in the message
    } cases[] = {
        {"a short run at the end", two + std::string(100, '\0'), 3},
        {"a run longer than a token", two + std::string(kLongestDataToken + 10, '\0') + "\n", 3},
        {"a run beyond the read buffer", two + std::string(kDataReadPiece + 10, '\0'), 3},
        {"in a date", two + "2026-03-14" + zero + " 09:31:09 1220 27 OK\n", 3},
        {"in a number", "DATE\n2026-03-14 09:31:07 12" + zero + "00 25 OK\n", 1},
        {"in the last token of a row", "DATE\n2026-03-14 09:31:07 1200 25 O" + zero + "K\n", 1},
        {"in a row cut short", two + "2026-03-14 09:31:09 12" + zero, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ApplySensorModel(100, layout_);
        const DataFileResult result = ReadDataText(c.text, 100, layout_, *table_);
        EXPECT_EQ(result.status, Status::BadToken);
        EXPECT_EQ(result.message,
                  "Data row " + std::to_string(c.row) + " is not text: it holds a zero byte." + std::string(kHint));
        EXPECT_EQ(table_->RowCount, 0);
        // The file read in pieces, or in halves, must give the same refusal.
        ExpectFileReadsAsText(100, c.text, {7, 4096, kDataReadPiece}, 1);
    }
    // Past the last row the table holds, nothing more is read.
    std::string full = "DATE\n";
    // A full table followed by zeros loads, because the zeros come after the last row that fits.
    for (int r = 0; r < kTableRows; ++r)
        full += "2026-03-14 09:31:07 " + std::to_string(r) + " 25 OK\n";
    SetUp();
    EXPECT_EQ(Load(100, full + std::string(1000, '\0')).status, Status::Loaded);
}

// Rows and then 40 GB of zero bytes (a sparse file, as a crash or a copy
// gone wrong leaves one): refused at the first row of zeros after reading
// little more than the rows. Measured before: every byte was read, about a
// minute, to the same message.
TEST_F(ReaderTest, RowsFollowedByASparseRunOfZerosStopAtTheirEnd)
{
    std::string text = "DATE\n";
    // 400 rows, so the zeros start at row 401.
    for (int r = 0; r < 400; ++r)
        text += "2026-03-14 09:31:07 " + std::to_string(1000 + r) + " 25 OK\n";
    const std::string path = dir_.write("sparse.dat", text);
    constexpr off_t kFortyGigabytes = off_t{40} << 30;
    if (::truncate(path.c_str(), kFortyGigabytes) != 0)
        GTEST_SKIP() << "the temporary file system holds no 40 GB sparse file: " << std::strerror(errno);
    ApplySensorModel(100, layout_);
    // Bytes read are measured around the load only.
    const std::uint64_t before = BytesReadSoFar();
    const DataFileResult result = ReadDataFile(path, 100, layout_, *table_);
    const std::uint64_t read = BytesReadSoFar() - before;
    ::truncate(path.c_str(), 0);
    EXPECT_EQ(result.status, Status::BadToken);
    EXPECT_EQ(result.message, "Data row 401 is not text: it holds a zero byte." + std::string(kHint));
    // Less than four read pieces, far short of the 40 GiB the file holds.
    EXPECT_LT(read, std::uint64_t{4} * kDataReadPiece) << "bytes read";
}

}  // namespace
}  // namespace korvalix
