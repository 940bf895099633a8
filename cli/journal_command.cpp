// korvalix-cli journal: the upload journal listed and filtered, as text, CSV
// or JSON.

#include "cli/cli_error.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/json_writer.h"
#include "cli/output.h"
#include "cli/reports.h"
#include "cli/upload_record.h"
#include "records/journal_reader.h"
#include "records/open_uploads.h"
#include "records/table_export.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace korvalix::cli {

namespace {

std::string Text(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString().toStdString();
}

std::string Whole(const QJsonValue& v)
{
    return v.isDouble() ? std::to_string(v.toInteger()) : std::string();
}

// The file the coefficients came from, and its hash.
std::pair<std::string, std::string> SourceFile(const QJsonObject& o)
{
    for (const char* key : {"data_file", "equation_file"}) {
        const QJsonObject file = o.value(QLatin1String(key)).toObject();
        if (!file.isEmpty())
            return {Text(file, "path"), Text(file, "sha256")};
    }
    return {};
}

// A STARTED record that no outcome record names is an upload still RUNNING
// while its program holds the sensor's lock; otherwise its program ended
// mid-way (killed, power lost). Empty for any other record (of an id given
// twice, the last STARTED record counts).
std::string Unfinished(const JournalEntry& entry, const OpenUploads& open)
{
    if (entry.record.value(QLatin1String("outcome")).toString() != QLatin1String("STARTED"))
        return {};
    const OpenUpload* upload = open.find(entry.record);
    if (!upload || upload->line != entry.line)
        return {};
    return upload->running() ? kUploadRunning : kInterruptedNoOutcome;
}

std::string Outcome(const JournalEntry& entry, const OpenUploads& open)
{
    const std::string unfinished = Unfinished(entry, open);
    return unfinished.empty() ? Text(entry.record, "outcome") : unfinished;
}

constexpr const char* kCsvHeader =
    "line,time,program,firmware,model,model_name,link,source,file,sha256,setpoint_temperature,outcome,reason,"
    "tables_written,tables_total\n";

std::string CsvRow(const JournalEntry& entry, const OpenUploads& open)
{
    const QJsonObject& o = entry.record;
    const QJsonObject model = o.value(QLatin1String("model")).toObject();
    const auto [file, sha] = SourceFile(o);
    std::string row;
    AppendCsvField(row, std::to_string(entry.line), true);
    AppendCsvField(row, Text(o, "time"));
    AppendCsvField(row, Text(o, "program"));
    AppendCsvField(row, Printable(Text(o, "firmware")));
    AppendCsvField(row, Whole(model.value(QLatin1String("code"))));
    AppendCsvField(row, Text(model, "name"));
    AppendCsvField(row, Text(o, "link"));
    AppendCsvField(row, Text(o, "source"));
    AppendCsvField(row, file);
    AppendCsvField(row, sha);
    AppendCsvField(row, Whole(o.value(QLatin1String("setpoint")).toObject().value(QLatin1String("temperature"))));
    AppendCsvField(row, Outcome(entry, open));
    AppendCsvField(row, Text(o, "reason"));
    AppendCsvField(row, Whole(o.value(QLatin1String("tables_written"))));
    AppendCsvField(row, Whole(o.value(QLatin1String("tables_total"))));
    return row + "\n";
}

std::string TextRow(const JournalEntry& entry, const OpenUploads& open)
{
    const QJsonObject& o = entry.record;
    const QJsonObject model = o.value(QLatin1String("model")).toObject();
    const auto [file, sha] = SourceFile(o);
    std::string row = Text(o, "time") + "  " + Outcome(entry, open) + " " +
                      Whole(o.value(QLatin1String("tables_written"))) + "/" +
                      Whole(o.value(QLatin1String("tables_total"))) + "  \"" + Printable(Text(o, "firmware")) +
                      "\"  model " + Whole(model.value(QLatin1String("code"))) + "  " + Text(o, "link");
    row += file.empty() ? "  coefficients from the panel" : "  " + file + " (sha256 " + sha.substr(0, 12) + ")";
    const QJsonValue setPoint = o.value(QLatin1String("setpoint")).toObject().value(QLatin1String("temperature"));
    if (setPoint.isDouble())
        row += "  set point " + Whole(setPoint);
    const std::string reason = Text(o, "reason");
    if (!reason.empty())
        row += "\n    " + reason;
    return row + "\n";
}

}  // namespace

int RunJournal(const QStringList& arguments)
{
    // "journal push" runs in the plant module (main.cpp).
    using O = CommonOptions;
    const CommandLine line("journal", arguments, {&O::journal, &O::since, &O::firmware, &O::csv, &O::json});
    if (line.helpAsked())
        return PrintCommandHelp("journal");
    line.expectPositional(0, "");
    line.refuseTogether(line.opt().csv, line.opt().json);
    JournalFilter filter;
    filter.since = line.value(line.opt().since);
    filter.firmware = line.value(line.opt().firmware);
    if (line.isSet(line.opt().since) && !IsJournalSince(filter.since))
        line.usage("--since \"" + filter.since +
                   "\" is not a date (2026-03-09) or date and time (2026-03-09T14:30) in UTC.");
    const std::string path = JournalPath(line);
    const bool csv = line.isSet(line.opt().csv), json = line.isSet(line.opt().json);
    // A bench that has not uploaded yet has no journal: an empty list, not
    // an error. A journal named with --journal must be there.
    struct stat info {};
    const bool noJournalYet = !line.isSet(line.opt().journal) && ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;

    // Which STARTED records have no outcome: a first pass keeps only those,
    // bounded, whatever the journal holds.
    OpenUploads open;
    ReadJournal(path, {}, [&](const JournalEntry& entry) { open.add(entry.record, entry.line); }, {});
    if (open.dropped() > 0)
        std::fprintf(stderr,
                     "korvalix-cli: note: %s: more than %zu uploads have no outcome; the %zu oldest are listed as "
                     "STARTED.\n",
                     path.c_str(), open.bound(), open.dropped());

    // Streamed to standard output: a journal of years stays out of memory.
    auto put = [](const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); };
    if (csv)
        put(kCsvHeader);
    JsonWriter document = BeginDocument("journal");
    document.key("journal").value(path).key("records").beginArray();
    std::vector<std::pair<std::int64_t, std::string>> notes;  // at most kMaxJournalNotes
    struct Unlisted {
        std::int64_t line;
        std::string id, status;
    };
    std::vector<Unlisted> unfinished;  // at most the uploads kept open
    const JournalReadResult read = ReadJournal(
        path, filter,
        [&](const JournalEntry& entry) {
            if (json) {
                document.raw(entry.text);
                put(document.take());
                if (std::string status = Unfinished(entry, open); !status.empty()) {
                    // An id as written is a UUID; a longer one is not repeated.
                    std::string id = Text(entry.record, "id");
                    unfinished.push_back(
                        {entry.line, id.size() <= 64 ? std::move(id) : std::string(), std::move(status)});
                }
            } else {
                put(csv ? CsvRow(entry, open) : TextRow(entry, open));
            }
        },
        [&](std::int64_t number, const std::string& note) {
            std::fprintf(stderr, "korvalix-cli: note: %s: %s.\n", path.c_str(), note.c_str());
            notes.emplace_back(number, note);
        });
    if (!read.opened && !noJournalYet)
        throw CliError(kExitNoInput, path + ": " + read.error + " (no upload has been recorded there).");
    if (read.opened && !read.error.empty())
        throw CliError(kExitNoInput, path + ": " + read.error + ".");
    if (!read.opened && !csv && !json)
        put("no uploads yet (no journal at " + path + ")\n");
    const std::string more = MoreSkippedLinesText(read);
    if (!more.empty())
        std::fprintf(stderr, "korvalix-cli: note: %s: %s.\n", path.c_str(), more.c_str());
    if (json) {
        document.endArray().key("skipped").beginArray();
        for (const auto& [number, note] : notes)
            document.beginObject().key("line").value(number).key("note").value(note).endObject();
        document.endArray().key("skipped_count").value(read.skipped);
        document.key("unfinished").beginArray();
        for (const Unlisted& u : unfinished) {
            document.beginObject().key("line").value(u.line).key("id");
            if (u.id.empty())
                document.null();
            else
                document.value(u.id);
            document.key("status").value(u.status).endObject();
        }
        document.endArray();
        put(document.endObject().text());
    }
    WriteOutput({}, {});  // flushes standard output, and says so when it fails
    return kExitOk;
}

}  // namespace korvalix::cli
