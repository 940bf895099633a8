#pragma once
// One compensation job, the one description both programs keep of it: where
// the coefficients came from, the sensor model and its layout, the measured
// rows, degrees, coefficients and residuals, the requested and the used set
// point, TL curves, set-point values, CF tables, drift, measured range,
// suspect entries, warnings, and whether the tables are current.
//
// The job is changed only through the functions below; each one recomputes
// what depends on what it changed, so every figure of a job belongs to its
// coefficients, set point and model of that moment. The GUI draws its pages
// from one job, the command-line tool prints and uploads its jobs, and the
// journal record and the report are built from a job (records/, report/).
//
// A job keeps its measured rows in a MeasurementTable it is given (`table`,
// not owned: one per program, or one per thread of a batch). File hashes are
// filled by the caller (records/file_hash.h); the job itself reads only the
// files it is told to load.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/compensation.h"
#include "analysis/degree_advice.h"
#include "analysis/fit_residuals.h"
#include "analysis/measurement_table.h"
#include "analysis/residual_drift.h"
#include "analysis/table_check.h"
#include "core/sensor_models.h"
#include "core/status.h"

namespace korvalix {

// Where the coefficients came from: a fit of a data file, an equation file,
// or the panel (reset there). Coefficients typed in over a fit or a file keep
// that source; `coefficientsEdited` tells they were changed since.
enum class JobSource { Panel, DataFile, EquationFile };

// "panel", "data_file", "equation_file": the journal's and the report's words.
const char* JobSourceName(JobSource source);

struct JobFile {
    std::string path;    // empty: none
    std::string sha256;  // lower-case hex, filled by the caller; empty: not known
};

struct SetPointRequest {
    bool automatic = false;    // the data's proposal: the next-to-last row's temperature
    unsigned temperature = 0;  // when not automatic; above 99 is taken as 99
};

enum class JobStatus {
    Done,
    OpenFailed,          // the file cannot be opened
    NotRegularFile,      // a folder, FIFO or device: never read
    NotDataFile,         // no DATE line, no data rows, or a token that is no number
    TooLarge,            // an equation file beyond the size limit: not read
    UnreadableNumbers,   // an equation file with a coefficient that is no number: nothing taken
    NotEquationFile,     // FILE TYPE is not "Equation File" and a foreign file was not accepted
    NoSetPointProposal,  // an automatic set point without three measured rows
};

struct JobResult {
    JobStatus status = JobStatus::Done;
    // What to tell the technician: the reader's or the file check's message
    // when not done; when done, a notice (the coefficients an equation file
    // lacks) or empty.
    std::string text;
    bool done() const { return status == JobStatus::Done; }
};

struct Job {
    JobSource source = JobSource::Panel;
    JobFile dataFile;      // the data file of the fit and of the rows in `table`
    JobFile equationFile;  // the equation file of the coefficients (source EquationFile)
    SensorModelCode model = 0;
    ChannelLayout layout;  // the model's; the data file's variant while its rows are in use

    // Storage for the measured rows, given by the owner; the job never frees it.
    MeasurementTable* table = nullptr;
    int rows = 0;  // rows of `dataFile` in `table`; 0: none
    MeasuredRange range;
    SensorModelCode rowsModel = 0;  // the model and layout the rows were read with
    ChannelLayout rowsLayout;
    bool rowsSetAside = false;  // an equation file replaced the fit: the rows stay, unused

    FitDegrees degrees = kDefaultFitDegrees;
    FitWeighting weighting = FitWeighting::Rows;  // of every fit of the rows; kept from file to file
    // The degree advice of the data file's rows, with the weighting above
    // (`advised`: worked out; it stays with the rows while they are read).
    bool advised = false;
    RunAdvice advice;
    // Scratch of the even weighting and the advice (about 3 MB), made with
    // the first data file; copies of a job share it.
    std::shared_ptr<TemperatureGroups> groups;
    FitCoefficients coefficients{};
    bool coefficientsEdited = false;                    // typed in since the fit, the file or the reset
    std::array<FitResidual, kMaxChannels> residuals{};  // against the rows in use; 0 without

    bool setPointGiven = false;
    SetPointRequest setPointRequest;
    unsigned requestedSetPoint = 0;  // the request resolved (the proposal taken), before clamping

    // TL curves, the used set point and its values, the CF tables. Channels
    // at and above the channel count keep the tables they held.
    Compensation compensation;
    ResidualDrift drift;         // with the compensation; figures need rows in use
    bool tablesCurrent = false;  // the three above belong to the coefficients, set point and model
    bool setPointOutsideData = false;
    // Channels whose set-point value, a finite number, lies outside 1..65535
    // before it is narrowed to 16 bits, and that value: the tables made from
    // it do not compensate, and DecideUpload refuses them.
    std::array<bool, kMaxChannels> setPointValueUnfit{};
    std::array<double, kMaxChannels> unnarrowedSetPointValues{};
    // What the equation file of the coefficients lacked (set to 0), as
    // MissingCoefficientsText says it; empty when it held every key.
    std::string missingCoefficients;
    std::array<bool, kMaxChannels> driftRaised{};  // typed-in coefficients: drift after above before
    std::vector<std::string> warnings;             // one sentence each, without the file name
    // The unit being compensated: its serial number as typed or scanned;
    // empty: not given. Kept from file to file until changed.
    std::string unitSerial;

    int channels() const { return layout.ChannelCount; }
    bool fromData() const { return source == JobSource::DataFile; }
    // The rows the figures are worked out on: those of the data file, read
    // with the present model, unless an equation file has replaced the fit.
    const MeasurementTable* rowsInUse() const;
    // The data or equation file of the coefficients; an empty one for the panel.
    const JobFile& sourceFile() const;
};

// Reads a data file into the job's table with the model's layout and fits it
// at `degrees` with the job's weighting: source, rows, range, degree advice,
// coefficients, then everything after.
// On failure the job has no rows and keeps its coefficients.
JobResult LoadDataFile(Job& job, const std::string& path, SensorModelCode model, const FitDegrees& degrees);

// Takes the coefficients of an equation file. A file whose FILE TYPE is not
// "Equation File" is taken only with `acceptForeign` (the GUI asks first; a
// script never guesses): its absent keys give 0. The rows stay in the table,
// set aside, until the next fit.
JobResult LoadEquationFile(Job& job, const std::string& path, bool acceptForeign);

// The model selected; returns false when it was the model already.
bool SetModel(Job& job, SensorModelCode model);

// New degrees. With rows read for the present model every channel is refitted
// and the fit is the source again; without, only the degrees are kept.
void SetDegrees(Job& job, const FitDegrees& degrees);

// The weighting of the fit. The advice of rows read is worked out again, and
// with rows read for the present model every channel is refitted, as above.
void SetWeighting(Job& job, FitWeighting weighting);

// Each channel at its recommended degree (SetDegrees); nothing without advice.
void UseAdvisedDegrees(Job& job);

// Coefficients typed in; returns false when nothing changed.
bool SetCoefficients(Job& job, const FitCoefficients& coefficients);

// The unit's serial number: printable text (no control characters), 1 to 64
// bytes, blanks around it dropped; an empty one clears it. Anything else is
// refused with the reason, and the job keeps the serial it had.
Status SetUnitSerial(Job& job, std::string_view serial);

// Every channel the constant 1000 (tables of 1024); the panel is the source.
void ResetCoefficients(Job& job);

// An automatic request needs three rows in use; without them the job is left
// as it was (NoSetPointProposal).
JobResult SetSetPoint(Job& job, const SetPointRequest& request);

// The upload decision, the same in both programs.
enum class UploadVerdict {
    Send,    // nothing stands against the tables
    Ask,     // suspect entries or a drift raised by typed-in coefficients: sent only when confirmed
    Refuse,  // nothing may be sent, whatever the answer
};

struct UploadDecision {
    UploadVerdict verdict = UploadVerdict::Send;
    // Refuse: no sensor model, or the channel whose table cannot go out and why.
    bool noSensorModel = false;
    int channel = -1;
    std::string cause;
    // Ask: what would go wrong, one line per item ("CH0 at 0..19 °C: quotient negative ...").
    int suspectTotal = 0;
    std::string suspectLines;
    std::string driftLines;  // "CH0: 77.0 % after compensation, 13.8 % before"

    // The journal's reason when nothing is sent for this decision: the refusal
    // in one clause, or what was not confirmed.
    std::string reason() const;
    // The question in a popup's words (several lines).
    std::string question() const;
};

// Refuses without a sensor model, with a TL or set-point value that is not
// finite, a set-point value outside 1..65535, any entry that would be sent as
// a value that is not finite, or a table of zeros; else asks about
// suspect entries and about a drift raised by typed-in coefficients, unless
// `force` answers that question beforehand; else sends. `maxLines` bounds the
// suspect lines. Needs current tables (tablesCurrent).
UploadDecision DecideUpload(const Job& job, bool force, int maxLines = 8);

struct TableDeleter {
    void operator()(MeasurementTable* table) const;
};
using TablePtr = std::unique_ptr<MeasurementTable, TableDeleter>;

// A table for one job at a time, in huge pages where the system offers them
// (a 32767-row file touches all 12.6 MB: a few faults instead of thousands).
// Left uninitialised but for RowCount: only the rows a file fills are ever read.
TablePtr NewTable();

}  // namespace korvalix
