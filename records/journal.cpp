/*
 * Writes the upload journal. JournalLine turns a JournalRecord into one JSON object with its
 * fields in a fixed order, writing null where a part is absent. AppendJournalRecord fills an empty
 * id, time and bench, then passes the line to AppendJournalLine. That function appends it with one
 * write, syncs it, and syncs the folder when the file is new. CheckJournalWritable opens the path
 * with the same protective flags, so it meets the same refusals an append would. The reasons
 * functions build the outcome clauses both programs record.
 */
#include "records/journal.h"
#include "core/version.h"

#include "records/json_writer.h"
#include "records/record_id.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalix {

namespace {

std::string FolderOf(const std::string& path)
{
    // Examples: "logs/journal.jsonl" gives "logs", "/journal.jsonl" gives "/", and "journal.jsonl"
    // gives ".".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

Status NotWritten(const std::string& why)
{
    return Status::Failed(Failure::CannotWrite, why);
}

void WriteFile(JsonWriter& json, const char* key, const RecordedFile& file)
{
    json.key(key);
    // A record without that file writes null for the whole entry; a file that could not be read
    // writes a null sha256 beside its path.
    if (file.path.empty()) {
        json.null();
        return;
    }
    json.beginObject().key("path").value(file.path).key("sha256");
    if (file.sha256.empty())
        json.null();
    else
        json.value(file.sha256);
    json.endObject();
}

// A new journal's name must reach the disk too, or a crash could lose the
// whole file although its first record was synced.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is skipped: the record itself was already synced, so the
    // append still reports success.
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

DriftFigures DriftFiguresOf(const ResidualDrift& residual, bool withRows)
{
    DriftFigures out;
    // Drift is carried only with measured rows and a range; the suspect counts are carried in
    // every case.
    if (withRows && residual.range.any)
        out.drift = residual.channels;
    out.suspectEntries = residual.suspect.count;
    return out;
}

const char* UploadResultName(UploadResult result)
{
    switch (result) {
        case UploadResult::Success:
            return "SUCCESS";
        case UploadResult::Failure:
            return "FAILURE";
        case UploadResult::Started:
            return "STARTED";
        case UploadResult::Interrupted:
            return "INTERRUPTED";
        case UploadResult::Verified:
            return "VERIFIED";
        case UploadResult::NothingSent:
            // Falls out of the switch, so NothingSent and any value outside the enum both read
            // NOTHING_SENT.
            break;
    }
    return "NOTHING_SENT";
}

std::string ProgramWithVersion(std::string_view program)
{
    return std::string(program) + " " + kVersion;
}

std::string JournalTimeNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc{};
    ::gmtime_r(&now.tv_sec, &utc);
    char text[40];
    // strftime writes 19 characters, and the milliseconds are truncated from the nanoseconds:
    // 123987654 ns gives ".123Z".
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(now.tv_nsec / 1000000));
    return text;
}

static void WriteVerdict(JsonWriter& json, const Verdict& verdict)
{
    json.beginObject().key("result").value(VerdictResultName(verdict.result)).key("limits");
    // Only the limits the model defines are written; a verdict without limits writes null in their
    // place.
    if (verdict.limits) {
        const ModelLimits& l = *verdict.limits;
        json.beginObject().key("model").value(l.model);
        const auto limit = [&](const char* name, const std::optional<double>& value) {
            if (value)
                json.key(name).value(*value);
        };
        limit("drift_after_max", l.driftAfterMax);
        limit("drift_before_max", l.driftBeforeMax);
        limit("rms_max", l.rmsMax);
        if (l.suspectMax)
            json.key("suspect_max").value(*l.suspectMax);
        json.endObject();
    } else {
        json.null();
    }
    json.key("channels").beginArray();
    for (const VerdictLine& line : verdict.lines) {
        json.beginObject().key("channel").value(line.channel).key("figure").value(line.figure).key("value");
        if (line.value)
            json.value(*line.value);
        else
            json.null();
        json.key("limit").value(line.limit).key("result").value(line.pass ? "PASS" : "FAIL").endObject();
    }
    json.endArray().endObject();
}

std::string JournalLine(const JournalRecord& r)
{
    // Every per-channel loop below runs to this clamped count, not to `r.channels`.
    const int channels = std::clamp(r.channels, 0, kMaxChannels);
    JsonWriter json;
    json.beginObject();
    json.key("version").value(kJournalVersion);
    // A record with an empty kind is written as an upload.
    json.key("kind").value(r.kind.empty() ? std::string("upload") : r.kind);
    // Id and bench are left out when empty rather than written as null; AppendJournalRecord fills
    // both before writing.
    if (!r.id.empty())
        json.key("id").value(r.id);
    json.key("time").value(r.time);
    json.key("program").value(r.program);
    if (!r.bench.empty())
        json.key("bench").value(r.bench);
    json.key("firmware").value(r.firmware);
    json.key("model").beginObject().key("code").value(r.model).key("name").value(SensorModelName(r.model)).endObject();
    json.key("unit_serial");
    if (r.unitSerial.empty())
        json.null();
    else
        json.value(r.unitSerial);
    json.key("operator");
    if (r.operatorName.empty())
        json.null();
    else
        json.value(r.operatorName);
    json.key("link").value(r.link);
    json.key("source").value(r.source);
    WriteFile(json, "data_file", r.dataFile);
    WriteFile(json, "equation_file", r.equationFile);
    json.key("degrees");
    if (r.degrees) {
        json.beginArray();
        for (int k = 0; k < channels; ++k)
            json.value((*r.degrees)[k]);
        json.endArray();
    } else {
        json.null();
    }
    json.key("weighting");
    if (r.weighting.empty())
        json.null();
    else
        json.value(r.weighting);
    json.key("advice");
    if (r.advice) {
        json.beginObject().key("coverage");
        if (r.advice->coverage >= 0)
            json.value(r.advice->coverage);
        else
            json.null();
        json.key("channels").beginArray();
        for (int k = 0; k < channels; ++k) {
            json.beginObject().key("cv_rms").beginArray();
            for (const double v : r.advice->cvRms[k])
                json.value(v);
            json.endArray().key("recommended_degree");
            // kNoDegree means no recommendation and is written as null instead of a number.
            if (r.advice->recommended[k] == kNoDegree)
                json.null();
            else
                json.value(r.advice->recommended[k]);
            json.key("swing").value(r.advice->swings[k]).endObject();
        }
        json.endArray().endObject();
    } else {
        json.null();
    }
    json.key("coefficients").beginArray();
    for (int k = 0; k < channels; ++k) {
        json.beginArray();
        for (const double a : r.coefficients[k])
            json.value(a);
        json.endArray();
    }
    json.endArray();
    json.key("setpoint");
    // The set point exists only with computed tables, matching UploadRecordOf.
    if (r.tablesComputed) {
        json.beginObject().key("temperature").value(r.setPointTemperature).key("values").beginArray();
        for (int k = 0; k < channels; ++k)
            json.value(r.setPointValues[k]);
        json.endArray().endObject();
    } else {
        json.null();
    }
    json.key("cf");
    if (r.tablesComputed && r.kind != "verification") {  // a verification sends no table
        // Clamping to kCurvePoints keeps a bad cfEntries from reading past a table.
        const int entries = std::clamp(r.cfEntries, 0, kCurvePoints);
        json.beginArray();
        for (int k = 0; k < channels; ++k) {
            json.beginArray();
            for (int i = 0; i < entries; ++i)
                json.value(r.cf[k][i]);
            json.endArray();
        }
        json.endArray();
    } else {
        json.null();
    }
    json.key("drift");
    if (r.drift) {
        json.beginArray();
        for (int k = 0; k < channels; ++k)
            json.beginObject()
                .key("before_percent")
                .value((*r.drift)[k].before)
                .key("after_percent")
                .value((*r.drift)[k].after)
                .endObject();
        json.endArray();
    } else {
        json.null();
    }
    json.key("suspect_entries");
    if (r.suspectEntries) {
        json.beginArray();
        for (int k = 0; k < channels; ++k)
            json.value((*r.suspectEntries)[k]);
        json.endArray();
    } else {
        json.null();
    }
    json.key("verdict");
    if (r.verdict)
        WriteVerdict(json, *r.verdict);
    else
        json.null();
    json.key("outcome").value(UploadResultName(r.result));
    json.key("reason").value(r.reason);
    json.key("tables_written").value(r.tablesWritten);
    json.key("tables_total").value(r.tablesTotal);
    if (!r.started.empty())
        json.key("started").value(r.started);
    if (r.kind == "verification")
        json.key("upload").value(r.upload);
    // The sent count appears only where a table may be in the sensor unacknowledged, and never
    // below the acknowledged count.
    if (r.result == UploadResult::Interrupted || r.result == UploadResult::Failure)
        json.key("tables_sent")
            .value(std::max(r.tablesSent, r.tablesWritten))
            .key("tables_acknowledged")
            .value(r.tablesWritten);
    // Lock fields are written only on a STARTED record that holds a lock; boot_id is optional even
    // then.
    if (r.result == UploadResult::Started && !r.lockKey.empty()) {
        json.key("lock_key").value(r.lockKey).key("lock_pid").value(r.lockPid);
        if (!r.bootId.empty())
            json.key("boot_id").value(r.bootId);
    }
    json.endObject();
    return json.text();
}

Status AppendJournalLine(const std::string& path, std::string_view line)
{
    struct stat before {};
    // lstat does not follow a link; knowing whether the file existed decides whether the folder
    // must be synced after the append.
    const bool existed = ::lstat(path.c_str(), &before) == 0;
    // O_NONBLOCK: a FIFO put in the journal's place must not hang the upload.
    // Read as well: the last byte tells whether a torn line must be closed first.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0)
        return NotWritten(std::strerror(errno));
    struct stat info {};
    // Checking the opened descriptor rather than the path means the object tested is the one
    // written to.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return NotWritten("not a regular file");
    }
    // A line cut short by a kill or a full disk is closed here, so that it
    // stays one unreadable line and does not swallow this record.
    std::string text;
    if (info.st_size > 0) {
        char last = '\n';
        // If pread fails, `last` stays '\n' and nothing is prepended; a file ending in a cut line
        // gets its own line end first.
        if (::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
            text += '\n';
    }
    text.append(line);
    // The line end and the record go in one write, so O_APPEND places them together.
    const ssize_t written = ::write(fd, text.data(), text.size());
    // Saved at once, before close or fsync can overwrite errno.
    const int writeErrno = errno;
    Status result;
    if (written < 0)
        result = NotWritten(std::strerror(writeErrno));
    else if (static_cast<std::size_t>(written) != text.size())
        result = NotWritten("the record was written only in part (is the disk full?)");
    else if (::fsync(fd) != 0)
        result = NotWritten(std::string("it could not be flushed to the disk: ") + std::strerror(errno));
    // A close error is reported only when nothing failed earlier, so the first failure's words are
    // kept.
    if (::close(fd) != 0 && result.ok())
        result = NotWritten(std::strerror(errno));
    // The folder is synced only after a fully written, synced record in a file this call created.
    if (result.ok() && !existed)
        SyncFolder(FolderOf(path));
    return result;
}

Status CheckJournalWritable(const std::string& path)
{
    if (path.empty())
        return NotWritten("no journal file is named");
    // O_CREAT leaves a missing journal created empty, and O_NOFOLLOW, O_NONBLOCK and the
    // regular-file test match AppendJournalLine.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0)
        return NotWritten(std::strerror(errno));
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular)
        return NotWritten("not a regular file");
    return Status::Done();
}

Status AppendJournalRecord(const std::string& path, JournalRecord record)
{
    // The record is taken by value, so the caller's copy keeps its empty fields.
    if (record.id.empty())
        record.id = NewRecordId();
    if (record.time.empty())
        record.time = JournalTimeNow();
    if (record.bench.empty())
        record.bench = DefaultBenchName();
    return AppendJournalLine(path, JournalLine(record));
}

namespace reasons {

std::string ParameterRequestFailed(const std::string& linkFault)
{
    return "the parameter request failed" + (linkFault.empty() ? std::string() : ": " + linkFault) +
           "; no table was written";
}

std::string TableWriteFailed(int acknowledged, int total, const std::string& linkFault)
{
    // The failing table is the one after those acknowledged: 1 acknowledged of 3 gives "table 2 of
    // 3".
    std::string text =
        "a table write failed (table " + std::to_string(acknowledged + 1) + " of " + std::to_string(total) + ")";
    if (!linkFault.empty())
        text += ": " + linkFault;
    return text + "; the sensor accepted " + std::to_string(acknowledged) + " of the " + std::to_string(total) +
           " new tables";
}

std::string SensorBusy(const std::string& holder)
{
    return "the sensor is busy: " + holder + " is uploading to it";
}

std::string UploadLockNotTaken(const std::string& error)
{
    return "the upload lock cannot be taken: " + error;
}

std::string VerdictFailed(const Verdict& verdict)
{
    std::string lines = VerdictFailureLines(verdict, 4);
    // The search resumes at the inserted ';', which is not a line end, so each '\n' is replaced
    // once.
    for (std::size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at))
        lines.replace(at, 1, "; ");
    return "the verdict is FAIL: " + lines;
}

std::string Interrupted(const std::string& signalName, int acknowledged, int total, int sent)
{
    std::string text = "interrupted by " + signalName + " after " + std::to_string(acknowledged) + " of " +
                       std::to_string(total) + " tables";
    // The extra clause appears only when a frame went out after the last acknowledged table.
    if (sent > acknowledged)
        text += ", table " + std::to_string(sent) + " on the line without its reply (it may be in the sensor)";
    return text;
}

}  // namespace reasons

}  // namespace korvalix
