#include "analysis/data_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/data_tokens.h"
#include "analysis/second_thread.h"
#include "core/regular_file.h"

namespace korvalix {

namespace {

constexpr int kMaxHeaderLines = 30;
constexpr std::size_t kExaminedLineLength = 255;
constexpr std::string_view kDateCaption = "DATE";
constexpr std::string_view kMonitoringMarkers[] = {"Ombrelux", "Data Monitoring Results"};
constexpr std::string_view kCheckFileHint = " \nCheck data file and try again!";
// Columns 3..6 of a model 400 row from the sensor's own data are real numbers.
constexpr int kFirstRealColumn = 3, kLastRealColumn = 6;
constexpr int kLeadingTextTokens = 2;  // date and time
constexpr std::size_t kShownTokenLength = 40;
// Room for a whole token of any accepted length and the blank after it.
static_assert(kDataReadPiece > kLongestDataToken + 1);

using Status = DataFileResult::Status;

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The part of the input the reader sees at a time. Text in memory is one
// window holding everything; a file slides through one buffer, read a piece at
// a time, so that only what is not yet consumed is kept.
class Window {
public:
    explicit Window(std::string_view text)
        : begin_(text.data()), end_(text.data() + text.size()), atEnd_(true), text_(text)
    {
    }
    // Reads `fd` from `offset` on, through buffer [data, data + size).
    Window(int fd, char* data, std::size_t size, std::size_t pieceBytes, std::uint64_t offset = 0)
        : begin_(data),
          end_(data),
          beginOffset_(offset),
          readOffset_(offset),
          fd_(fd),
          buffer_(data),
          bufferSize_(size),
          pieceBytes_(pieceBytes)
    {
    }

    const char* Begin() const { return begin_; }
    const char* End() const { return end_; }
    bool AtEnd() const { return atEnd_; }
    bool ReadFailed() const { return readFailed_; }
    bool Full() const { return buffer_ != nullptr && static_cast<std::size_t>(end_ - begin_) == bufferSize_; }
    // The input seen as ending at `offset` (at or beyond what was read so far).
    void Limit(std::uint64_t offset) { limit_ = offset; }
    // Position in the input of a pointer into the window.
    std::uint64_t Offset(const char* p) const { return beginOffset_ + static_cast<std::uint64_t>(p - begin_); }

    // The first bytes of the input, however far reading has got: up to
    // `size` of them into `out`; returns how many.
    std::size_t Head(char* out, std::size_t size) const
    {
        if (fd_ < 0) {
            const std::size_t n = std::min(size, text_.size());
            std::copy_n(text_.data(), n, out);
            return n;
        }
        ssize_t got;
        do
            got = ::pread(fd_, out, size, 0);
        while (got < 0 && errno == EINTR);
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

    // The line holding the byte at `offset`, read again from the input; empty
    // when its start or end lies more than kLineSearch bytes away. For the
    // message about a bad token only: it may read and allocate.
    std::string Line(std::uint64_t offset) const
    {
        constexpr std::uint64_t kLineSearch = 64 * 1024;
        const std::uint64_t base = offset > kLineSearch ? offset - kLineSearch : 0;
        std::string around(static_cast<std::size_t>(offset - base + kLineSearch), '\0');
        std::size_t got = 0;
        if (fd_ < 0) {
            if (base < text_.size())
                got = text_.copy(around.data(), around.size(), static_cast<std::size_t>(base));
        } else {
            ssize_t n;
            do
                n = ::pread(fd_, around.data(), around.size(), static_cast<off_t>(base));
            while (n < 0 && errno == EINTR);
            got = n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        const auto at = static_cast<std::size_t>(offset - base);
        if (at >= got)
            return {};
        std::size_t from = at;
        while (from > 0 && !IsLineEnd(around[from - 1]))
            --from;
        if (from == 0 && base > 0)
            return {};
        std::size_t to = at;
        while (to < got && !IsLineEnd(around[to]))
            ++to;
        if (to == around.size())
            return {};
        return around.substr(from, to - from);
    }

    // Keeps [keep, End()) at the front of the buffer and reads one more piece
    // behind it; `keep` then points to the kept bytes. Not to be called when
    // AtEnd() or Full() with keep == Begin().
    void Refill(const char*& keep)
    {
        char* const base = buffer_;
        const auto kept = static_cast<std::size_t>(end_ - keep);
        beginOffset_ = Offset(keep);
        if (kept > 0 && keep != base)
            std::memmove(base, keep, kept);
        keep = base;
        begin_ = base;
        end_ = base + kept;
        const std::size_t wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::min(bufferSize_ - kept, pieceBytes_), limit_ - readOffset_));
        ssize_t got = 0;
        if (wanted > 0)
            do
                got = ::pread(fd_, base + kept, wanted, static_cast<off_t>(readOffset_));
            while (got < 0 && errno == EINTR);
        if (got <= 0) {
            atEnd_ = true;
            readFailed_ = got < 0;
            return;
        }
        end_ += got;
        readOffset_ += static_cast<std::uint64_t>(got);
    }

private:
    const char* begin_;
    const char* end_;
    bool atEnd_ = false;
    bool readFailed_ = false;
    std::uint64_t beginOffset_ = 0;
    std::uint64_t readOffset_ = 0;  // of the next byte to read
    std::uint64_t limit_ = UINT64_MAX;
    int fd_ = -1;
    char* buffer_ = nullptr;
    std::size_t bufferSize_ = 0;
    std::size_t pieceBytes_ = 0;
    std::string_view text_;
};

const char* FindLineEnd(const char* from, const char* to)
{
    return std::find_if(from, to, IsLineEnd);
}

// Walks the header and leaves `pos` where the data section starts; false when
// no line of the first 30 holds "DATE". Lines end with LF, CR LF or CR alone.
// Only the first 255 characters of a line count; the rest of a longer line is
// skipped with it.
bool FindDataStart(Window& window, const char*& pos, SensorModelCode code, ChannelLayout& layout)
{
    for (int line = 0; line < kMaxHeaderLines; ++line) {
        // Enough of the line to examine: its first 255 characters, its end, or the end of the input.
        while (!window.AtEnd() && static_cast<std::size_t>(window.End() - pos) < kExaminedLineLength &&
               FindLineEnd(pos, window.End()) == window.End())
            window.Refill(pos);
        if (pos == window.End())
            return false;

        const std::size_t available = static_cast<std::size_t>(window.End() - pos);
        const char* const examinedEnd = FindLineEnd(pos, pos + std::min(available, kExaminedLineLength));
        const std::string_view examined(pos, static_cast<std::size_t>(examinedEnd - pos));
        for (std::string_view marker : kMonitoringMarkers)
            if (examined.find(marker) != std::string_view::npos)
                ApplyMonitoringVariant(code, layout);
        const bool dateLine = examined.find(kDateCaption) != std::string_view::npos;

        // The rest of the line goes unread into the past.
        pos = examinedEnd;
        const char* lineEnd = FindLineEnd(pos, window.End());
        while (lineEnd == window.End() && !window.AtEnd() && window.Offset(lineEnd) <= kLongestDataHeader) {
            pos = window.End();
            window.Refill(pos);
            lineEnd = FindLineEnd(pos, window.End());
        }
        if (window.Offset(lineEnd) > kLongestDataHeader)
            return false;
        pos = lineEnd;
        if (pos != window.End()) {
            const bool cr = *pos == '\r';
            ++pos;
            if (cr && pos == window.End() && !window.AtEnd())
                window.Refill(pos);
            if (cr && pos != window.End() && *pos == '\n')
                ++pos;
        }
        if (dateLine)
            return true;
    }
    return false;
}

std::string Excerpt(std::string_view token)
{
    // The token may be anything a broken file holds: show a printable ASCII excerpt.
    std::string shown;
    for (char c : token.substr(0, kShownTokenLength)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte >= 0x7f ? '?' : c;
    }
    if (token.size() > kShownTokenLength)
        shown += "...";
    return shown;
}

DataFileResult BadToken(int dataRow, std::string_view token, std::string_view complaint, std::string_view advice = {})
{
    std::string message = "Data row " + std::to_string(dataRow) + ": \"" + Excerpt(token) + "\" is ";
    message += complaint;
    message += advice;
    message += kCheckFileHint;
    return {Status::BadToken, std::move(message)};
}

DataFileResult BadNumber(int dataRow, std::string_view token, NumberCheck check, bool wantReal, std::string_view advice)
{
    if (check == NumberCheck::OutOfRange)
        return BadToken(dataRow, token,
                        wantReal ? "out of the range of real numbers." : "out of the range of whole numbers.", advice);
    return BadToken(dataRow, token, wantReal ? "not a number." : "not a whole number.", advice);
}

// Numbers are counted from 1 after date and time, as a technician counts them in the file.
std::string NumberPosition(int column)
{
    return std::to_string(column + 1);
}

// A number where the layout wants none (or text where it wants a number)
// usually means the file was written for another model: say which layout was
// applied and what to do.
std::string ModelWithName(SensorModelCode code);

std::string LayoutAdvice(SensorModelCode code, const ChannelLayout& layout, int numericTokens)
{
    std::string text = " \nThe selected " + ModelWithName(code) + " expects rows of date, time and " +
                       std::to_string(numericTokens) + " numbers: the temperature in number " +
                       NumberPosition(layout.TempColumn);
    const int channels = std::min<int>(layout.ChannelCount, kMaxChannels);
    for (int k = 0; k < channels; ++k)
        text += ", CH" + std::to_string(k) + " in number " + NumberPosition(layout.ChannelColumn[k]);
    text += ". If another model wrote this file, select that model and load the file again.";
    return text;
}

DataFileResult TooLong(int dataRow, std::string_view token)
{
    return BadToken(dataRow, token, "longer than " + std::to_string(kLongestDataToken) + " characters.");
}

// A zero byte among the rows: the rest of a file cut short by a crash, a
// sparse file, or no text at all.
DataFileResult NotText(int dataRow)
{
    return {Status::BadToken, "Data row " + std::to_string(dataRow) + " is not text: it holds a zero byte." +
                                  std::string(kCheckFileHint)};
}

struct RowShape {
    bool mixedRow;
    int numericTokens;
    int tokensPerRow;
    // For the message about a number out of place, which names the layout.
    SensorModelCode code;
    const ChannelLayout* layout;
};

int TokensIn(std::string_view line)
{
    int count = 0;
    TokenCursor tokens(line);
    while (!tokens.Next().empty())
        ++count;
    return count;
}

std::string ModelWithName(SensorModelCode code)
{
    std::string model = "model " + std::to_string(code);
    // A label reads "200  LUMAVEX3": the name follows the code and two blanks.
    for (const SensorModel& m : kSensorModels)
        if (m.code == code && m.label.size() > 5)
            model += " (" + std::string(m.label.substr(5)) + ")";
    return model;
}

// A bad number in a line of another length than the layout's rows: the file
// was most likely written for another model, and that is what to say.
DataFileResult WrongColumnCount(std::string_view token, int columns, const RowShape& shape)
{
    std::string message = "The row with \"" + Excerpt(token) + "\" has " + std::to_string(columns) + " columns, " +
                          ModelWithName(shape.code) + " expects " + std::to_string(shape.tokensPerRow) +
                          ": is this a file of another model?";
    message += LayoutAdvice(shape.code, *shape.layout, shape.numericTokens);
    message += kCheckFileHint;
    return {Status::BadToken, std::move(message)};
}

// Where the rows stand: the row being read and the token within it. Reading
// goes on from here after the window has moved on.
struct RowPosition {
    int row = 0;
    int token = 0;
};

enum class Outcome { TokensUsedUp, TableFull, Bad };

// Reads tokens into the table until the cursor or the table is used up. A token
// the cursor hands out is always whole; an empty one means none is left.
Outcome ReadRows(TokenCursor& tokens, RowPosition& at, int rowEnd, const RowShape& shape, const Window& window,
                 MeasurementTable& table, DataFileResult& bad)
{
    // Local copies: the table's stores could otherwise alias them.
    int row = at.row, index = at.token;
    const auto stop = [&](Outcome outcome) {
        at = {row, index};
        return outcome;
    };
    const int numericEnd = kLeadingTextTokens + shape.numericTokens;
    // Each phase of a row starts where `index` stands, so a row the window cut
    // goes on where it stopped.
    const auto skipText = [&](int end) {
        for (; index < end; ++index) {
            // Date, time and trailing tokens are read and ignored.
            const std::string_view token = tokens.Next();
            if (token.empty())
                return Outcome::TokensUsedUp;
            if (token.size() > kLongestDataToken) {
                bad = TooLong(row + 1, token);
                return Outcome::Bad;
            }
        }
        return Outcome::TableFull;  // i.e. not stopped
    };
    for (; row < rowEnd; ++row, index = 0) {
        if (const Outcome outcome = skipText(kLeadingTextTokens); outcome != Outcome::TableFull)
            return stop(outcome);
        for (; index < numericEnd; ++index) {
            const int column = index - kLeadingTextTokens;
            const bool isReal = shape.mixedRow && column >= kFirstRealColumn && column <= kLastRealColumn;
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
                // The real copy follows once all rows are in (WholeColumnsAsReal).
                if (check == NumberCheck::Ok && column < kTableColumns)
                    table.Int[column][row] = value;
            }
            if (token.empty())
                return stop(Outcome::TokensUsedUp);
            if (token.size() > kLongestDataToken) {
                bad = TooLong(row + 1, token);
                return stop(Outcome::Bad);
            }
            if (check != NumberCheck::Ok) {
                const int columns = TokensIn(window.Line(window.Offset(token.data())));
                bad = columns > 0 && columns != shape.tokensPerRow
                          ? WrongColumnCount(token, columns, shape)
                          : BadNumber(row + 1, token, check, isReal,
                                      LayoutAdvice(shape.code, *shape.layout, shape.numericTokens));
                return stop(Outcome::Bad);
            }
        }
        if (const Outcome outcome = skipText(shape.tokensPerRow); outcome != Outcome::TableFull)
            return stop(outcome);
    }
    return stop(Outcome::TableFull);
}

// Every whole-number column's values of rows [from, to) as reals too, one
// column at a time: the rows are read with a single store per number, which
// keeps the writes of a row to half as many places in memory.
void WholeColumnsAsReal(const RowShape& shape, int from, int to, MeasurementTable& table)
{
    const int columns = std::min(shape.numericTokens, kTableColumns);
    for (int column = 0; column < columns; ++column) {
        if (shape.mixedRow && column >= kFirstRealColumn && column <= kLastRealColumn)
            continue;
        const std::int32_t* whole = table.Int[column].data();
        double* real = table.Real[column].data();
        for (int row = from; row < to; ++row)
            real[row] = whole[row];
    }
}

// Just past the last blank of [from, to), or `from` when there is none: every
// token before that point is whole.
const char* AfterLastBlank(const char* from, const char* to)
{
    while (to != from && !TokenCursor::IsBlank(to[-1]))
        --to;
    return to;
}

// What the first bytes of an input say it is, for the message when no DATE
// line is found: a text in an encoding the reader does not read, or no text.
enum class InputKind { Text, Empty, Utf16Le, Utf16Be, Utf32Le, Utf32Be, Binary };

InputKind KindOfInput(std::string_view head)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
    if (head.empty())
        return InputKind::Empty;
    const auto startsWith = [&](std::string_view mark) { return head.substr(0, mark.size()) == mark; };
    using namespace std::string_view_literals;
    if (startsWith("\xFF\xFE\0\0"sv))
        return InputKind::Utf32Le;
    if (startsWith("\0\0\xFE\xFF"sv))
        return InputKind::Utf32Be;
    if (startsWith("\xFF\xFE"sv))
        return InputKind::Utf16Le;
    if (startsWith("\xFE\xFF"sv))
        return InputKind::Utf16Be;
    // Without a byte-order mark: ASCII text in UTF-16 has a zero byte beside
    // every character, in UTF-32 three.
    std::size_t zerosAt[4] = {}, zeros = 0, controls = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (byte(i) == 0) {
            ++zerosAt[i % 4];
            ++zeros;
        } else if (byte(i) < 0x20 && byte(i) != '\t' && byte(i) != '\n' && byte(i) != '\r' && byte(i) != '\f') {
            ++controls;
        }
    }
    if (head.size() >= 8 && zeros * 4 >= head.size()) {
        const bool mostlyZero = zeros * 4 + 4 >= head.size() * 3;
        if (mostlyZero && zerosAt[0] == 0)
            return InputKind::Utf32Le;
        if (mostlyZero && zerosAt[3] == 0)
            return InputKind::Utf32Be;
        if ((zerosAt[1] + zerosAt[3]) * 10 >= zeros * 9)
            return InputKind::Utf16Le;
        if ((zerosAt[0] + zerosAt[2]) * 10 >= zeros * 9)
            return InputKind::Utf16Be;
    }
    if (zeros > 0 || controls * 10 > head.size())
        return InputKind::Binary;
    return InputKind::Text;
}

DataFileResult NoDateLine(std::string_view head)
{
    const auto unreadable = [](std::string_view encoding) {
        return "This file is " + std::string(encoding) +
               " text; data files are read as ASCII or UTF-8 only, so its DATE line cannot be found. "
               "Save the file as plain ASCII or UTF-8 text and load it again." +
               std::string(kCheckFileHint);
    };
    switch (KindOfInput(head)) {
        case InputKind::Text:
            return {Status::NoDateLine, std::string(kNoDateLineMessage)};
        case InputKind::Empty:
            return {Status::NoDateLine, std::string(kEmptyDataFileMessage)};
        case InputKind::Utf16Le:
            return {Status::NoDateLine, unreadable("UTF-16 (little-endian)")};
        case InputKind::Utf16Be:
            return {Status::NoDateLine, unreadable("UTF-16 (big-endian)")};
        case InputKind::Utf32Le:
            return {Status::NoDateLine, unreadable("UTF-32 (little-endian)")};
        case InputKind::Utf32Be:
            return {Status::NoDateLine, unreadable("UTF-32 (big-endian)")};
        case InputKind::Binary:
            break;
    }
    return {Status::NoDateLine, std::string(kBinaryDataFileMessage)};
}

// Reads rows from `pos` on until the window's end, row `rowEnd` or a bad
// token; `pos` is left where reading stopped.
Outcome ReadRowsToEnd(Window& window, const char*& pos, RowPosition& at, int rowEnd, const RowShape& shape,
                      MeasurementTable& table, DataFileResult& bad)
{
    for (;;) {
        // Rows are read up to the token that holds a zero byte, and no further.
        const auto* const zero =
            static_cast<const char*>(std::memchr(pos, '\0', static_cast<std::size_t>(window.End() - pos)));
        const char* const whole = zero             ? AfterLastBlank(pos, zero)
                                  : window.AtEnd() ? window.End()
                                                   : AfterLastBlank(pos, window.End());
        TokenCursor tokens({pos, static_cast<std::size_t>(whole - pos)});
        const Outcome outcome = ReadRows(tokens, at, rowEnd, shape, window, table, bad);
        pos = tokens.Position();
        if (outcome == Outcome::TokensUsedUp && zero) {
            bad = NotText(at.row + 1);
            return Outcome::Bad;
        }
        // A row the input ends in the middle of is not counted.
        if (outcome != Outcome::TokensUsedUp || window.AtEnd())
            return outcome;
        // A token that fills the whole buffer is far beyond any accepted length.
        if (pos == window.Begin() && window.Full()) {
            bad = TooLong(at.row + 1, {pos, static_cast<std::size_t>(window.End() - pos)});
            return Outcome::Bad;
        }
        window.Refill(pos);
    }
}

// Whether a token stands between `pos` and the window's end.
bool AnyTokenLeft(Window& window, const char* pos)
{
    for (;;) {
        if (!TokenCursor({pos, static_cast<std::size_t>(window.End() - pos)}).Next().empty())
            return true;
        if (window.AtEnd())
            return false;
        pos = window.End();
        window.Refill(pos);
    }
}

// A file of many rows is read in two halves at once. The second half starts
// after the first line end past the middle of the rows, as row number "line
// ends before it". That holds when the first half ends there after exactly
// that many whole rows (one row a line, as data files are written); the first
// half never writes a row the second one may write, and when the guess fails,
// the rows are read again from the start by one reader alone. Either way the
// table is what one reader gives.
struct TwoHalves {
    int fd = -1;
    std::uint64_t fileSize = 0;
    char* buffer = nullptr;  // the whole buffer; each half takes half of it
    std::size_t bufferSize = 0;
    std::size_t pieceBytes = 0;
    std::uint64_t from = 0;  // bytes of rows from which the halves are worth it
};

struct SecondHalfStart {
    std::uint64_t offset = 0;
    int row = 0;  // 0: no second half
};

// Line feeds in [from, to), found by memchr (many bytes at a time); `last`
// is left just past the last one, unchanged when there is none.
long CountLineEnds(const char* from, const char* to, const char*& last)
{
    long count = 0;
    while (const auto* at = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(to - from)))) {
        ++count;
        from = at + 1;
        last = from;
    }
    return count;
}

// A line this long holds no row of a data file: a run of zero bytes after the
// rows (a sparse file), say. The halves are not planned across it; one reader
// stops at its row.
constexpr std::uint64_t kLongestPlannedLine = kDataReadPiece;

// Counts the line ends before the first one past the middle of the rows,
// reading through `scratch`.
SecondHalfStart PlanSecondHalf(const TwoHalves& halves, std::uint64_t dataStart, char* scratch, std::size_t size)
{
    if (halves.fileSize <= dataStart || halves.fileSize - dataStart < halves.from)
        return {};
    const std::uint64_t middle = dataStart + (halves.fileSize - dataStart) / 2;
    std::uint64_t offset = dataStart;
    std::uint64_t lineStart = dataStart;  // just past the last line end found
    long lineEnds = 0;
    while (offset < halves.fileSize && lineEnds < kTableRows) {
        ssize_t got;
        do
            got = ::pread(halves.fd, scratch, size, static_cast<off_t>(offset));
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return {};
        const char* const end = scratch + got;
        const char* from = scratch;
        if (offset < middle) {
            const auto before = static_cast<std::size_t>(std::min<std::uint64_t>(middle - offset, got));
            const char* last = nullptr;
            lineEnds += CountLineEnds(scratch, scratch + before, last);
            if (last)
                lineStart = offset + static_cast<std::uint64_t>(last - scratch);
            from += before;
        }
        if (const auto* lineEnd =
                static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)))) {
            ++lineEnds;  // the line end itself
            const std::uint64_t start = offset + static_cast<std::uint64_t>(lineEnd + 1 - scratch);
            if (lineEnds >= kTableRows || start >= halves.fileSize)
                return {};
            return {start, static_cast<int>(lineEnds)};
        }
        offset += static_cast<std::uint64_t>(got);
        if (offset - lineStart > kLongestPlannedLine)
            return {};
    }
    return {};
}

DataFileResult ReadWindow(Window& window, SensorModelCode code, ChannelLayout& layout, MeasurementTable& table,
                          const TwoHalves* halves)
{
    table.RowCount = 0;
    const char* pos = window.Begin();
    if (!FindDataStart(window, pos, code, layout)) {
        if (window.ReadFailed())
            return {Status::OpenFailed, {}};
        // What the file starts with tells why no DATE line was found.
        std::array<char, 256> head;
        return NoDateLine({head.data(), window.Head(head.data(), head.size())});
    }

    RowShape shape{};
    shape.mixedRow = layout.MixedRow != 0;
    shape.numericTokens =
        shape.mixedRow ? std::max<int>(layout.ColumnsPerRow, kLastRealColumn + 1) : layout.ColumnsPerRow;
    shape.tokensPerRow = kLeadingTextTokens + shape.numericTokens + (layout.MonitorFile != 0 ? 2 : 1);
    shape.code = code;
    shape.layout = &layout;

    RowPosition at;
    DataFileResult bad{Status::BadToken, {}};
    Outcome outcome = Outcome::TokensUsedUp;
    bool readFailed = false;
    const std::uint64_t dataStart = window.Offset(pos);
    // The first half keeps the part of the buffer the header was read into.
    SecondHalfStart second;
    const std::size_t half = halves ? halves->bufferSize / 2 : 0;
    if (halves)
        second = PlanSecondHalf(*halves, dataStart, halves->buffer + half, halves->bufferSize - half);
    if (second.row > 0 && window.Offset(window.End()) <= second.offset) {
        Window rest(halves->fd, halves->buffer + half, halves->bufferSize - half, halves->pieceBytes, second.offset);
        RowPosition restAt{second.row, 0};
        DataFileResult restBad{Status::BadToken, {}};
        Outcome restOutcome = Outcome::TokensUsedUp;
        SecondThread reading([&] {
            const char* restPos = rest.Begin();
            rest.Refill(restPos);
            restOutcome = ReadRowsToEnd(rest, restPos, restAt, kTableRows, shape, table, restBad);
            if (restOutcome != Outcome::Bad)
                WholeColumnsAsReal(shape, second.row, restAt.row, table);
        });
        window.Limit(second.offset);
        outcome = ReadRowsToEnd(window, pos, at, second.row, shape, table, bad);
        const bool joined = outcome == Outcome::TableFull && !AnyTokenLeft(window, pos) && !window.ReadFailed();
        // Rows below the second half's first row are this half's alone: they
        // are made real while the second half may still be reading.
        if (joined)
            WholeColumnsAsReal(shape, 0, at.row, table);
        reading.Wait();
        if (outcome == Outcome::Bad)
            return bad;
        if (joined) {
            if (restOutcome == Outcome::Bad)
                return restBad;
            at = restAt;
            outcome = restOutcome;
            readFailed = rest.ReadFailed();
        } else {
            // Read again from the first row, by this reader alone, through the whole buffer.
            window = Window(halves->fd, halves->buffer, halves->bufferSize, halves->pieceBytes, dataStart);
            pos = window.Begin();
            window.Refill(pos);
            at = {};
            outcome = ReadRowsToEnd(window, pos, at, kTableRows, shape, table, bad);
            if (outcome == Outcome::Bad)
                return bad;
            WholeColumnsAsReal(shape, 0, at.row, table);
        }
    } else {
        outcome = ReadRowsToEnd(window, pos, at, kTableRows, shape, table, bad);
        if (outcome == Outcome::Bad)
            return bad;
        WholeColumnsAsReal(shape, 0, at.row, table);
    }
    if (readFailed || window.ReadFailed())
        return {Status::OpenFailed, {}};
    if (at.row == 0)
        return {Status::NoDataRows, std::string(kNoDataRowsMessage)};
    table.RowCount = static_cast<std::uint16_t>(at.row);
    return {Status::Loaded, {}};
}

DataFileResult NotRegular(const std::string& path, mode_t mode)
{
    return {Status::NotRegularFile,
            "\"" + path + "\" is " + FileKindName(mode) + ", not a regular file. \nChoose a data file and try again!"};
}

// The read buffer, its pages made present by one call rather than one fault
// each as the first reads fill it (a fresh process reads a file once).
class ReadBuffer {
public:
    ReadBuffer()
    {
        void* memory =
            ::mmap(nullptr, kDataReadPiece, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        data_ = static_cast<char*>(memory);
    }
    ~ReadBuffer() { ::munmap(data_, kDataReadPiece); }
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
    char* data() const { return data_; }
    static constexpr std::size_t size() { return kDataReadPiece; }

private:
    char* data_;
};

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string DataFileResultSentence(const DataFileResult& result)
{
    if (result.status == Status::NoDateLine && result.message == kNoDateLineMessage)
        return std::string(kNoDateLineSentence);
    std::string text = result.message;
    const std::size_t advice = text.find(" \n");
    if (advice != std::string::npos)
        text.resize(advice);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

DataFileResult ReadDataText(std::string_view text, SensorModelCode code, ChannelLayout& layout, MeasurementTable& table)
{
    Window window(text);
    return ReadWindow(window, code, layout, table, nullptr);
}

DataFileResult ReadDataFile(const std::string& path, SensorModelCode code, ChannelLayout& layout,
                            MeasurementTable& table, std::size_t pieceBytes, std::uint64_t twoHalvesFrom)
{
    table.RowCount = 0;
    const RegularFile opened = OpenRegularFile(path);
    if (opened.status == RegularFile::Status::NotRegular)
        return NotRegular(path, opened.mode);
    if (opened.status != RegularFile::Status::Opened)
        return {Status::OpenFailed, {}};
    const Descriptor file(opened.fd);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return {Status::OpenFailed, {}};

    // One buffer for every load of the run (per thread, the GUI having only one);
    // the rows of a large file are read in two halves, each through half of it.
    thread_local ReadBuffer buffer;
    TwoHalves halves;
    halves.fd = file.get();
    halves.fileSize = static_cast<std::uint64_t>(status.st_size);
    halves.buffer = buffer.data();
    halves.bufferSize = buffer.size();
    halves.pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    halves.from = twoHalvesFrom;
    Window window(file.get(), buffer.data(), buffer.size() / 2, halves.pieceBytes);
    const char* start = window.Begin();
    window.Refill(start);
    return ReadWindow(window, code, layout, table, &halves);
}

DataFileResult ReadDataFile(const std::string& path, SensorModelCode code, ChannelLayout& layout,
                            MeasurementTable& table, std::size_t pieceBytes)
{
    return ReadDataFile(path, code, layout, table, pieceBytes, kDataTwoHalvesFrom);
}

DataFileResult ReadDataFile(const std::string& path, SensorModelCode code, ChannelLayout& layout,
                            MeasurementTable& table)
{
    return ReadDataFile(path, code, layout, table, kDataReadPiece, kDataTwoHalvesFrom);
}

}  // namespace korvalix
