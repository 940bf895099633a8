/*
 * Reads a journal file in 64 KiB blocks from a given byte offset and splits the bytes into lines.
 * Each line is parsed as one JSON object and handed to the caller when it passes the filter.
 * ReadJournal owns the descriptor and the read loop. LineSplitter keeps the unfinished line
 * between blocks and writes the record count, the skip count and the end offset straight into the
 * caller's JournalReadResult. IsJournalSince checks a --since value beforehand, and MatchesFilter
 * compares it with each record's time text through SinceKey.
 */
#include "records/journal_reader.h"

#include "core/regular_file.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <chrono>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalix {

namespace {

// Records sort by time as text: "2026-03-09T10:15" is a prefix of every
// record of that minute, so a trailing Z is left off for the comparison.
std::string SinceKey(std::string since)
{
    // Example: "2026-03-09T10:15Z" becomes "2026-03-09T10:15", which sorts no later than
    // "2026-03-09T10:15:00Z", so every record of that minute passes the comparison.
    if (!since.empty() && (since.back() == 'Z' || since.back() == 'z'))
        since.pop_back();
    return since;
}

// A line may span several feed calls, so its text waits in line_ until its line end arrives or
// finish is called.
class LineSplitter {
public:
    LineSplitter(const JournalFilter& filter, const std::function<void(const JournalEntry&)>& onRecord,
                 const std::function<void(std::int64_t, const std::string&)>& onNote, JournalReadResult& result,
                 std::uint64_t offset)
        : filter_(filter), onRecord_(onRecord), onNote_(onNote), result_(result), offset_(offset)
    {
        line_.reserve(8192);
    }

    void feed(const char* data, std::size_t size)
    {
        while (size > 0) {
            const auto* end = static_cast<const char*>(std::memchr(data, '\n', size));
            const std::size_t part = end ? static_cast<std::size_t>(end - data) : size;
            // Once a line passes the limit its text is dropped, and the rest of it up to the line
            // end is read past without being stored, so line_ never holds more than
            // kMaxJournalLine bytes.
            if (!tooLong_) {
                if (line_.size() + part > kMaxJournalLine) {
                    tooLong_ = true;
                    line_.clear();
                } else {
                    line_.append(data, part);
                }
            }
            // This block has no line end, so the text so far waits for the next feed call or for
            // finish.
            if (!end)
                return;
            offset_ += part + 1;
            // end moves only here, at a line end, so a cut-short last line stays beyond it and a
            // later read from end sees that line again once it is complete.
            result_.end = offset_;
            finishLine(true);
            data += part + 1;
            size -= part + 1;
        }
    }

    void finish()
    {
        // Text left without a line end, or an over-long line still running, becomes the last line
        // and is counted as incomplete or too long, never as a record.
        if (tooLong_ || !line_.empty())
            finishLine(false);
    }

private:
    enum class Skip { TooLong, Incomplete, NoRecord };

    // Counts every skipped line; only the first few are worth a note each.
    void skip(Skip why)
    {
        // The count rises for every skipped line, even with no onNote_. With kMaxJournalNotes at
        // 20, the 21st and later skips get no note and are left to MoreSkippedLinesText.
        if (++result_.skipped > kMaxJournalNotes || !onNote_)
            return;
        const std::string line = "line " + std::to_string(number_);
        switch (why) {
            case Skip::TooLong:
                onNote_(number_, line + " is longer than any record and was skipped");
                break;
            case Skip::Incomplete:
                onNote_(number_, line + " is incomplete (its writing was cut short, e.g. by a crash) and was skipped");
                break;
            case Skip::NoRecord:
                onNote_(number_, line + " is not a journal record and was skipped");
                break;
        }
    }

    // A record is one JSON object: a line that does not start with "{" and
    // end with "}" is none, whatever a parser would make of it.
    bool mayBeRecord() const
    {
        const std::size_t first = line_.find_first_not_of(" \t\r");
        const std::size_t last = line_.find_last_not_of(" \t\r");
        // Called only for lines that have a non-blank character, so both positions are valid.
        return line_[first] == '{' && line_[last] == '}';
    }

    void finishLine(bool complete)
    {
        // Blank lines still take a number, so numbers follow the file from where reading began.
        ++number_;
        if (tooLong_) {
            skip(Skip::TooLong);
        } else if (!complete) {
            skip(Skip::Incomplete);
        } else if (line_.find_first_not_of(" \t\r") != std::string::npos) {
            QJsonParseError error{};
            const QJsonDocument document =
                mayBeRecord()
                    ? QJsonDocument::fromJson(QByteArray::fromRawData(line_.data(), qsizetype(line_.size())), &error)
                    : QJsonDocument();
            if (error.error != QJsonParseError::NoError || !document.isObject()) {
                skip(Skip::NoRecord);
            } else {
                JournalEntry entry;
                entry.line = number_;
                entry.end = offset_;
                entry.record = document.object();
                // entry.text is copied only for records that pass the filter, and records counts
                // only those.
                if (MatchesFilter(entry.record, filter_)) {
                    entry.text = line_;
                    ++result_.records;
                    if (onRecord_)
                        onRecord_(entry);
                }
            }
        }
        line_.clear();
        tooLong_ = false;
    }

    const JournalFilter& filter_;
    const std::function<void(const JournalEntry&)>& onRecord_;
    const std::function<void(std::int64_t, const std::string&)>& onNote_;
    JournalReadResult& result_;
    std::string line_;
    bool tooLong_ = false;
    std::int64_t number_ = 0;
    std::uint64_t offset_;  // file offset just past the last line end seen
};

}  // namespace

bool IsJournalSince(const std::string& text)
{
    // The regex checks the shape only: fixed positions for year, month, day, hour, minute and
    // second, which the substr calls below rely on.
    static const std::regex pattern(R"(\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}(:\d{2}(\.\d{1,3})?)?)?Z?)");
    if (!std::regex_match(text, pattern))
        return false;
    // A day the calendar has: no 30 February, 29 February in leap years only.
    const std::chrono::year_month_day date{std::chrono::year{std::stoi(text.substr(0, 4))},
                                           std::chrono::month{static_cast<unsigned>(std::stoi(text.substr(5, 2)))},
                                           std::chrono::day{static_cast<unsigned>(std::stoi(text.substr(8, 2)))}};
    // Years 0001..9999 only: year 0 is no year of the calendar the database uses.
    if (!date.ok() || int(date.year()) < 1)
        return false;
    // Hour and minute exist only after a T. "2026-03-09T24:00" fails on the hour, and
    // "2026-03-09T10:15:60" fails on the seconds check below.
    if (text.size() >= 16 && text[10] == 'T') {
        if (std::stoi(text.substr(11, 2)) >= 24 || std::stoi(text.substr(14, 2)) >= 60)
            return false;
        if (text.size() >= 19 && text[16] == ':' && std::stoi(text.substr(17, 2)) >= 60)
            return false;
    }
    return true;
}

bool MatchesFilter(const QJsonObject& record, const JournalFilter& filter)
{
    // A record without a string time gives an empty string, which sorts before any non-empty key,
    // so it fails the filter.
    if (!filter.since.empty() && record.value(QLatin1String("time")).toString().toStdString() < SinceKey(filter.since))
        return false;
    // In the same way, a record without a firmware string fails any non-empty firmware filter.
    if (!filter.firmware.empty() && !record.value(QLatin1String("firmware"))
                                         .toString()
                                         .contains(QString::fromStdString(filter.firmware), Qt::CaseInsensitive))
        return false;
    return true;
}

JournalReadResult ReadJournal(const std::string& path, const JournalFilter& filter,
                              const std::function<void(const JournalEntry&)>& onRecord,
                              const std::function<void(std::int64_t, const std::string&)>& onNote, std::uint64_t from)
{
    JournalReadResult result;
    // end starts at from, so a read that fails, or finds no complete line, returns from unchanged
    // and can be repeated from there.
    result.end = from;
    const RegularFile opened = OpenRegularFile(path);
    if (opened.status != RegularFile::Status::Opened) {
        result.error =
            opened.status == RegularFile::Status::NotRegular ? "not a regular file" : std::strerror(opened.error);
        return result;
    }
    const int fd = opened.fd;
    if (from > 0 && ::lseek(fd, static_cast<off_t>(from), SEEK_SET) < 0) {
        result.error = std::strerror(errno);
        ::close(fd);
        return result;
    }
    result.opened = true;
    LineSplitter lines(filter, onRecord, onNote, result, from);
    static constexpr std::size_t kBuffer = 64 * 1024;
    std::string buffer(kBuffer, '\0');
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), kBuffer);
        // A read interrupted by a signal is retried. Any other error stops the loop but keeps what
        // was already delivered.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.error = std::strerror(errno);
            break;
        }
        if (n == 0)
            break;
        lines.feed(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    // Runs after a read error too, so a partial line still in the splitter is then reported as
    // incomplete.
    lines.finish();
    return result;
}

std::string MoreSkippedLinesText(const JournalReadResult& result)
{
    // Example: 23 skipped with 20 notes gives "3 more lines were skipped"; 21 skipped gives "1
    // more line was skipped".
    if (result.skipped <= kMaxJournalNotes)
        return {};
    const std::int64_t more = result.skipped - kMaxJournalNotes;
    return std::to_string(more) + (more == 1 ? " more line was skipped" : " more lines were skipped");
}

}  // namespace korvalix
