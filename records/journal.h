#pragma once
// The upload journal: one JSON Lines record per upload attempt, GUI and
// command-line tool alike, in "journal.jsonl" where core/program_files.h puts it.
//
// A record is appended with one write() on an O_APPEND descriptor and synced
// to the disk before the caller shows the outcome; earlier lines are never
// rewritten. A kill during the write can leave the last line incomplete: the
// next append starts on a fresh line, and the reader skips such a line with a
// note.

#include "analysis/compensation.h"
#include "analysis/curves.h"
#include "analysis/degree_advice.h"
#include "analysis/residual_drift.h"
#include "core/program_files.h"
#include "core/sensor_models.h"
#include "core/status.h"
#include "records/acceptance.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvalix {

inline constexpr int kJournalVersion = 1;

enum class UploadResult {
    Success,      // every table reached the sensor
    Failure,      // a table write failed: some tables may have reached it
    NothingSent,  // refused or failed before the first table; `reason` says why
    Started,      // written before the first frame; its outcome record names it in `started`
    Interrupted,  // a signal ended the upload; `tables_written` reached the sensor
    Verified,     // a verification run measured and judged (kind "verification"); nothing was sent
};

// How the listing, the report and the fleet view call a STARTED record that no
// outcome record names: the program ended (killed, power lost) mid-upload.
inline constexpr const char* kInterruptedNoOutcome = "INTERRUPTED (no outcome recorded)";

struct RecordedFile {
    std::string path;    // empty: none
    std::string sha256;  // lower-case hex; empty when the file could not be read
};

// The degree advice of a data file's fit, as the journal and the report
// carry it: per channel the CV RMS of degrees 0..4 (NaN: cannot be told), the
// recommended degree (kNoDegree: none) and whether the degree used swings
// outside the measured range; the whole degrees of 0..79 outside that range
// (-1: not known).
struct RecordedAdvice {
    std::array<std::array<double, kFitDegreeCount>, kMaxChannels> cvRms{};
    std::array<int, kMaxChannels> recommended{};
    std::array<bool, kMaxChannels> swings{};
    int coverage = -1;
};

struct JournalRecord {
    // "upload", or "verification": a second temperature run of a compensated
    // unit, measured and judged (written as `kind`; records before it have none).
    std::string kind = "upload";
    std::string id;    // a random UUID; AppendJournalRecord fills it when empty
    std::string time;  // UTC, ISO 8601 with milliseconds; AppendJournalRecord fills it when empty
    std::string program;
    std::string bench;  // the bench that wrote it; AppendJournalRecord fills it when empty
    std::string firmware;
    SensorModelCode model = 0;
    std::string unitSerial;    // the unit's serial number; empty: not given
    std::string operatorName;  // who ran it (the login name, or as given); empty: not known
    std::string link;          // serial device or host:port
    // Where the coefficients came from: "data_file", "equation_file" or
    // "panel" (reset on the panel, or typed in before any file; typed in over
    // a fit or a file, the coefficients keep that source).
    std::string source;
    RecordedFile dataFile, equationFile;
    int channels = 0;
    std::optional<FitDegrees> degrees;     // with a data file
    std::string weighting;                 // "rows" or "even" with a data file; empty: none
    std::optional<RecordedAdvice> advice;  // with a data file
    FitCoefficients coefficients{};
    bool tablesComputed = false;  // set point and CF tables below are meaningful
    std::uint16_t setPointTemperature = 0;
    SetPointValues setPointValues{};
    CfTables cf{};
    int cfEntries = 80;  // entries per table the sensor receives
    std::optional<std::array<ChannelDrift, kMaxChannels>> drift;
    std::optional<std::array<int, kMaxChannels>> suspectEntries;
    // The figures against the model's acceptance limits (records/acceptance.h);
    // none for an attempt refused before its tables were computed.
    std::optional<Verdict> verdict;
    UploadResult result = UploadResult::NothingSent;
    std::string reason;     // why nothing was sent, or what failed
    int tablesWritten = 0;  // tables the sensor acknowledged
    int tablesTotal = 0;
    std::string started;  // the id of this upload's STARTED record; empty: none
    // On a verification record: the id of the unit's latest successful upload
    // in the journal (written as `upload`); empty: none found.
    std::string upload;
    // Tables whose frame went onto the line, acknowledged or not. An
    // INTERRUPTED or FAILURE record carries it as `tables_sent` beside
    // `tables_acknowledged`: a table on the line when the upload ended may be
    // in the sensor although no reply said so.
    int tablesSent = 0;
    // On a STARTED record: the upload lock it holds (link/upload_lock.h), the
    // process that holds it and this boot of the machine (records/open_uploads.h),
    // so that a reader tells an upload still running from one whose program
    // ended. Written as lock_key, lock_pid and boot_id; empty key: none.
    std::string lockKey;
    long lockPid = 0;
    std::string bootId;
};

// The drift figures (only with measured rows: `withRows`) and the suspect
// counts of a computed compensation, as the journal and the report carry them.
struct DriftFigures {
    std::optional<std::array<ChannelDrift, kMaxChannels>> drift;
    std::optional<std::array<int, kMaxChannels>> suspectEntries;
};
DriftFigures DriftFiguresOf(const ResidualDrift& residual, bool withRows);

// "SUCCESS", "FAILURE", "NOTHING_SENT", "STARTED", "INTERRUPTED", "VERIFIED"
const char* UploadResultName(UploadResult result);

// "korvalix 5.9.0": the program and this build's version, for the records.
std::string ProgramWithVersion(std::string_view program);

// The current time as the journal writes it: "2026-03-09T10:15:42.123Z".
std::string JournalTimeNow();

// The record as one JSON line, line end included (fields in docs order).
std::string JournalLine(const JournalRecord& record);

// Appends one line (ending in '\n') with a single write and syncs it. The file
// is created when missing; anything but a regular file is refused. Not done:
// CannotWrite, with why in words.
Status AppendJournalLine(const std::string& path, std::string_view line);

// Whether a record could be appended to `path` now: the folder is there, the
// file is a regular file (created empty when missing) and opens for
// appending. Nothing is written. Not done: CannotWrite, with why in words. An
// upload asks this before anything is sent, so that no upload goes unrecorded.
Status CheckJournalWritable(const std::string& path);

// The `reason` words of the outcomes both programs record, one list, so that
// the same outcome reads the same whichever program wrote it. No final stop:
// a reason is a clause. `linkFault` is the link's clause for its last failure
// ("no valid reply within 3 s"); empty: none known.
namespace reasons {
inline constexpr const char* kNoSensorModel = "no sensor model is selected";
inline constexpr const char* kLinkBusy = "the link was busy with another exchange";
// "the parameter request failed: no valid reply within 3 s; no table was written"
std::string ParameterRequestFailed(const std::string& linkFault);
// "a table write failed (table 2 of 3): the sensor closed the connection; the
// sensor accepted 1 of the 3 new tables"
std::string TableWriteFailed(int acknowledged, int total, const std::string& linkFault);
// "the sensor is busy: korvalix-cli 5.9.0 (PID 4711) is uploading to it"
std::string SensorBusy(const std::string& holder);
// "the upload lock cannot be taken: Permission denied"
std::string UploadLockNotTaken(const std::string& error);
inline constexpr const char* kNoUnitSerial = "no unit serial number was given, and this bench requires one";
// "the verdict is FAIL: CH1 drift after 0.612 % (limit 0.5 %); ..."
std::string VerdictFailed(const Verdict& verdict);
// "interrupted by SIGTERM after 1 of 3 tables, table 2 on the line without its
// reply (it may be in the sensor)": a signal ended the exchange in progress.
std::string Interrupted(const std::string& signalName, int acknowledged, int total, int sent);
}  // namespace reasons

// Fills id, time and bench when empty, then appends the record's line.
Status AppendJournalRecord(const std::string& path, JournalRecord record);

}  // namespace korvalix
