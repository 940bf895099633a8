#pragma once
// Reading the upload journal back, record by record, for listing and
// filtering. Memory stays bounded whatever the file holds: one line at a time,
// and a line longer than kMaxJournalLine is skipped with a note. Skipped lines
// are all counted, but only the first kMaxJournalNotes get a note, so a file
// of junk costs neither memory nor a flood of messages.

#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace korvalix {

inline constexpr std::size_t kMaxJournalLine = 1 << 20;
inline constexpr int kMaxJournalNotes = 20;

struct JournalEntry {
    std::int64_t line = 0;  // line number in the file, from 1 (counted from where reading began)
    std::uint64_t end = 0;  // byte offset just past the line's end
    std::string text;       // the record as written, without its line end
    QJsonObject record;     // the record parsed
};

struct JournalFilter {
    std::string since;     // ISO 8601 date or date-time (UTC); records at or after it
    std::string firmware;  // records whose firmware string contains it, ignoring case
};

// True when `text` is a date (2026-03-09) or date-time (2026-03-09T10:15,
// 2026-03-09T10:15:42, optionally ending in Z) that --since accepts: a day
// the calendar has, in the years 0001..9999.
bool IsJournalSince(const std::string& text);

bool MatchesFilter(const QJsonObject& record, const JournalFilter& filter);

struct JournalReadResult {
    bool opened = false;
    std::string error;         // why the file could not be read (missing, not a regular file, ...)
    std::int64_t records = 0;  // records passed to onRecord
    std::int64_t skipped = 0;  // lines skipped; the first kMaxJournalNotes of them with a note
    std::uint64_t end = 0;     // byte offset just past the last complete line read
};

// Calls onRecord for every complete record matching the filter, in file
// order, and onNote (line number, text) for each of the first
// kMaxJournalNotes lines it skips: an incomplete last line (an append cut
// short), a line that is not a record, an over-long line. Empty lines are
// ignored. `skipped` in the result counts every skipped line. Reading begins
// at byte `from`, which must be the start of a line (the `end` of an earlier read).
JournalReadResult ReadJournal(const std::string& path, const JournalFilter& filter,
                              const std::function<void(const JournalEntry&)>& onRecord,
                              const std::function<void(std::int64_t, const std::string&)>& onNote,
                              std::uint64_t from = 0);

// "N more lines were skipped" for the skipped lines beyond those with a note,
// or empty when every skipped line had its note.
std::string MoreSkippedLinesText(const JournalReadResult& result);

}  // namespace korvalix
