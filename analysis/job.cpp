/*
 * Keeps a Job's derived state in step with its inputs. Loading a data file reads rows, advises
 * degrees and fits them. Loading an equation file takes its coefficients and sets the rows aside.
 * Setting the model, degrees, weighting, coefficients or set point each ends in Recompute, which
 * rebuilds residuals, TL curves, CF tables, drift and warnings from scratch. DecideUpload then
 * turns that state into a refusal, a question or a send, and NewTable allocates the large
 * measurement table on huge-page-aligned memory that TableDeleter releases.
 */
#include "analysis/job.h"

#include "analysis/data_reader.h"
#include "analysis/second_thread.h"
#include "storage/equation_file.h"
#include "storage/file_read.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace korvalix {

namespace {

// Returned by reference from sourceFile for panel coefficients, so it must outlive every call; a
// namespace-scope object does.
const JobFile kNoFile;

// One decimal: 3.14159 gives "3.1"; snprintf truncates rather than writing past the 32 characters.
std::string Percent(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// PolyFit signals a failed fit with all zeros, so this test takes an all-zero coefficient set as
// one.
void WarnAboutFailedFits(Job& job)
{
    for (int k = 0; k < job.channels(); ++k) {
        const Coefficients& a = job.coefficients[k];
        if (std::all_of(a.begin(), a.end(), [](double v) { return v == 0.0; }))
            job.warnings.push_back("channel " + std::to_string(k) + ": no fit at degree " +
                                   std::to_string(job.degrees[k]) +
                                   " (fewer distinct temperatures than the degree + 1, or a value that is not finite)");
    }
}

// Each channel is described on its own by copying only its causes into an empty SuspectEntries, at
// most 3 lines, and those lines are joined with "; " so the warning stays on one line.
void WarnAboutSuspectEntries(Job& job)
{
    const SuspectEntries& suspect = job.drift.suspect;
    for (int k = 0; k < job.channels(); ++k) {
        if (suspect.count[k] == 0)
            continue;
        SuspectEntries one;
        one.cause[k] = suspect.cause[k];
        std::string where = DescribeSuspectEntries(one, 3);
        // After a replacement the search resumes at the inserted "; ", which holds no newline, so
        // the loop ends.
        for (std::size_t at = where.find('\n'); at != std::string::npos; at = where.find('\n', at))
            where.replace(at, 1, "; ");
        job.warnings.push_back("channel " + std::to_string(k) + ": " + std::to_string(suspect.count[k]) +
                               " suspect CF entries (" + where + ")");
    }
}

// %.15g prints whole numbers up to 15 digits without a decimal point: 66000 stays "66000".
std::string WholeNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// A set-point value outside 1..65535 keeps its low 16 bits in the tables
// (66000 becomes 464): the tables would not compensate, so it is said here
// and refused at the upload.
void MarkUnfitSetPointValues(Job& job)
{
    const Compensation& c = job.compensation;
    for (int k = 0; k < std::min<int>(job.channels(), kMaxChannels); ++k) {
        // The value before narrowing to 16 bits is kept for every channel; a NaN is neither
        // flagged nor warned about here.
        const double value = UnnarrowedSetPointValue(c.tl, c.setPoint.temperature, k);
        job.unnarrowedSetPointValues[k] = value;
        if (std::isnan(value) || SetPointValueFits(value))
            continue;
        job.setPointValueUnfit[k] = true;
        job.warnings.push_back("channel " + std::to_string(k) + ": the set-point value " + WholeNumber(value) +
                               " (TL at " + std::to_string(c.setPoint.temperature) +
                               " \u00B0C) lies outside 1..65535, so the tables would be made from " +
                               std::to_string(c.setPoint.values[k]) + " and cannot be uploaded");
    }
}

// Everything that follows from the coefficients, the set point, the model and
// the rows in use. Allocates only for the warnings' words.
void Recompute(Job& job)
{
    // Every derived flag is cleared first, so the outcome depends only on the current inputs and
    // not on earlier calls.
    job.warnings.clear();
    job.driftRaised = {};
    job.setPointOutsideData = false;
    job.setPointValueUnfit = {};
    job.unnarrowedSetPointValues = {};
    // The missing-coefficient warning holds only while the equation file's coefficients are
    // untouched.
    if (job.source == JobSource::EquationFile && !job.coefficientsEdited && !job.missingCoefficients.empty())
        job.warnings.push_back("the equation file lacks coefficients, which were set to 0: " + job.missingCoefficients);
    const MeasurementTable* rows = job.rowsInUse();
    if (rows)
        FitResiduals(*rows, job.layout, job.coefficients, job.residuals);
    else
        job.residuals = {};
    // Failed fits are reported only when the coefficients come from these rows and were not typed
    // over.
    if (rows && job.fromData() && !job.coefficientsEdited)
        WarnAboutFailedFits(job);
    job.tablesCurrent = false;
    // Without a set point no tables exist: drift is emptied and tablesCurrent stays false.
    if (!job.setPointGiven) {
        job.drift = {};
        return;
    }
    Compensation& c = job.compensation;
    // Order matters: TL curves from the coefficients, the set point read off TL, CF tables from TL
    // and the set-point values, then drift against those tables.
    CalcTlCurves(job.coefficients, c.tl);
    c.setPoint = SetPointFor(c.tl, job.requestedSetPoint);
    CalcCfTables(c.tl, c.setPoint.values, job.channels(), c.cf);
    ComputeResidualDrift(rows, job.layout, job.coefficients, c, job.drift);
    job.tablesCurrent = true;

    const unsigned used = c.setPoint.temperature;
    // Any difference between the used and the requested temperature is reported as the cap at 99.
    if (used != job.requestedSetPoint)
        job.warnings.push_back("set point " + std::to_string(job.requestedSetPoint) +
                               " is above 99 and was taken as 99");
    // A run that ended below 0 degrees proposes 0: said, not done silently.
    if (rows && job.setPointRequest.automatic && rows->RowCount >= 3) {
        // RowCount - 2 is the next-to-last row, read from the integer column; the guard asks for
        // at least 3 rows.
        const std::int32_t rowTemperature = rows->Int[job.layout.TempColumn][rows->RowCount - 2];
        if (rowTemperature < 0)
            job.warnings.push_back("set point auto: the next-to-last row is at " + std::to_string(rowTemperature) +
                                   " degrees, below 0, and was taken as 0");
    }
    if (rows && !job.range.contains(static_cast<std::int32_t>(used))) {
        job.setPointOutsideData = true;
        job.warnings.push_back("set point " + std::to_string(used) + " lies outside the measured range " +
                               std::to_string(job.range.lowest) + ".." + std::to_string(job.range.highest));
    }
    MarkUnfitSetPointValues(job);
    WarnAboutSuspectEntries(job);
    // Only typed-in coefficients are compared with the drift before compensation; a fit from the
    // data is not.
    if (rows && job.coefficientsEdited)
        for (int k = 0; k < std::min<int>(job.channels(), kMaxChannels); ++k) {
            const ChannelDrift& d = job.drift.channels[k];
            // The negated test also skips NaN drifts, since any comparison with NaN is false.
            if (!(std::isfinite(d.before) && std::isfinite(d.after) && d.after > d.before))
                continue;
            job.driftRaised[k] = true;
            job.warnings.push_back("channel " + std::to_string(k) +
                                   ": the coefficients typed in raise the drift from " + Percent(d.before) + " % to " +
                                   Percent(d.after) + " % of the set-point value");
        }
}

// Created on first use and kept in the job, so later advice and fits reuse the same scratch.
TemperatureGroups& Groups(Job& job)
{
    if (!job.groups)
        job.groups.reset(new TemperatureGroups);  // its arrays are filled before they are read
    return *job.groups;
}

// Reads rowsLayout, the layout the rows were read with, so it also works while another model is
// selected.
void Advise(Job& job)
{
    AdviseDegrees(*job.table, job.rowsLayout, job.weighting, Groups(job), job.advice);
    job.advised = true;
}

// After a fit the coefficients come from the data: edits are cleared and the rows are back in use.
void Fit(Job& job)
{
    if (job.weighting == FitWeighting::Rows)
        FitAtDegrees(*job.table, job.layout, job.degrees, job.coefficients);
    else
        FitAtDegrees(*job.table, job.layout, job.degrees, job.weighting, Groups(job), job.coefficients);
    job.source = JobSource::DataFile;
    job.equationFile = {};
    job.coefficientsEdited = false;
    job.rowsSetAside = false;
}

// The advice and the fit read the same rows and write apart, so for many
// rows the advice runs on a second thread beside the fit. Only the even
// weighting fits from the advice's temperature groups and waits for them.
void AdviseAndFit(Job& job)
{
    constexpr int kRowsForASecondThread = 8192;  // below, starting it costs about what it saves
    // With even weighting the fit reads the groups that Advise fills, so both run in order.
    if (job.weighting != FitWeighting::Rows || job.rows < kRowsForASecondThread) {
        Advise(job);
        Fit(job);
        return;
    }
    Groups(job);  // allocated here: the thread then allocates nothing
    // Advise writes only advice, advised and the groups; with row weighting Fit writes the
    // coefficients and source fields, so the two threads write apart until Wait.
    SecondThread advising([&job] { Advise(job); });
    Fit(job);
    advising.Wait();
}

// Rows count only when read under the model now selected; another model leaves them unused until
// it is set back.
bool RowsReadForThisModel(const Job& job)
{
    return job.table && job.rows > 0 && job.model == job.rowsModel;
}

}  // namespace

// Panel, and any value outside the enumeration, give "panel".
const char* JobSourceName(JobSource source)
{
    switch (source) {
        case JobSource::DataFile:
            return "data_file";
        case JobSource::EquationFile:
            return "equation_file";
        case JobSource::Panel:
            break;
    }
    return "panel";
}

// Null when no rows were read for the current model, or when an equation file set the rows aside.
const MeasurementTable* Job::rowsInUse() const
{
    return RowsReadForThisModel(*this) && !rowsSetAside ? table : nullptr;
}

const JobFile& Job::sourceFile() const
{
    switch (source) {
        case JobSource::DataFile:
            return dataFile;
        case JobSource::EquationFile:
            return equationFile;
        case JobSource::Panel:
            break;
    }
    return kNoFile;
}

// The model's layout is applied before reading, since the reader is given it; every path ends in
// Recompute.
JobResult LoadDataFile(Job& job, const std::string& path, SensorModelCode model, const FitDegrees& degrees)
{
    job.model = model;
    ApplySensorModel(model, job.layout);
    JobResult result;
    if (!job.table) {
        job.rows = 0;
        job.advised = false;
        result.status = JobStatus::OpenFailed;
        Recompute(job);
        return result;
    }
    const DataFileResult read = ReadDataFile(path, model, job.layout, *job.table);
    switch (read.status) {
        case DataFileResult::Status::Loaded:
            break;
        case DataFileResult::Status::OpenFailed:
            result.status = JobStatus::OpenFailed;
            break;
        case DataFileResult::Status::NotRegularFile:
            result.status = JobStatus::NotRegularFile;
            break;
        case DataFileResult::Status::NoDateLine:
        case DataFileResult::Status::NoDataRows:
        case DataFileResult::Status::BadToken:
            result.status = JobStatus::NotDataFile;
            break;
    }
    result.text = read.message;
    // On failure the layout is reset to the model's own and the advice and range are emptied.
    if (!result.done()) {
        // The reader has emptied the table; the coefficients stay as they were.
        job.rows = 0;
        job.advised = false;
        job.advice = {};
        job.range = {};
        ApplySensorModel(model, job.layout);
        Recompute(job);
        return result;
    }
    // The rows' model and layout are recorded so SetModel can restore them; degrees are stored
    // before AdviseAndFit fits at them.
    job.dataFile = {path, {}};
    job.rows = job.table->RowCount;
    job.range = MeasuredRangeOf(*job.table, job.layout);
    job.rowsModel = model;
    job.rowsLayout = job.layout;
    job.degrees = degrees;
    AdviseAndFit(job);
    Recompute(job);
    return result;
}

// Each refusal returns before any job field changes, so a rejected file leaves the job as it was.
JobResult LoadEquationFile(Job& job, const std::string& path, bool acceptForeign)
{
    const EquationLoad loaded = ReadEquationFile(path);
    JobResult result;
    if (loaded.readResult == kReadNotRegular || loaded.readResult == kReadTooLarge) {
        result.status = loaded.readResult == kReadNotRegular ? JobStatus::NotRegularFile : JobStatus::TooLarge;
        result.text = FileReadProblemText(path, loaded.readResult);
        return result;
    }
    // A coefficient that is no number would be a 0 in the tables.
    if (!loaded.unreadable.empty()) {
        result.status = JobStatus::UnreadableNumbers;
        result.text = UnreadableCoefficientsText(path, loaded);
        return result;
    }
    if (!loaded.fileTypeMatches && !acceptForeign) {
        result.status = JobStatus::NotEquationFile;
        return result;
    }
    job.coefficients = loaded.coefficients;
    job.source = JobSource::EquationFile;
    job.equationFile = {path, {}};
    job.coefficientsEdited = false;
    // The rows stay loaded but rowsInUse gives null until the next fit clears this.
    job.rowsSetAside = true;
    job.missingCoefficients = MissingCoefficientsText(loaded);
    Recompute(job);
    result.text = job.missingCoefficients;
    return result;
}

// Returns whether the model or layout changed; only a change triggers Recompute.
bool SetModel(Job& job, SensorModelCode model)
{
    ChannelLayout layout = job.layout;
    if (job.table && job.rows > 0 && model == job.rowsModel)
        layout = job.rowsLayout;  // the rows' own layout, a monitoring variant included
    else
        ApplySensorModel(model, layout);
    if (model == job.model && layout == job.layout)
        return false;
    job.model = model;
    job.layout = layout;
    Recompute(job);
    return true;
}

// Refits only when rows were read for the current model; otherwise only the degrees are stored.
void SetDegrees(Job& job, const FitDegrees& degrees)
{
    job.degrees = degrees;
    if (RowsReadForThisModel(job))
        Fit(job);
    Recompute(job);
}

// Advice needs rows of any model (it uses rowsLayout); the fit needs rows of the current one.
void SetWeighting(Job& job, FitWeighting weighting)
{
    if (weighting == job.weighting)
        return;
    job.weighting = weighting;
    if (job.table && job.rows > 0)
        Advise(job);
    if (RowsReadForThisModel(job))
        Fit(job);
    Recompute(job);
}

void UseAdvisedDegrees(Job& job)
{
    if (job.advised)
        SetDegrees(job, AdvisedDegrees(job.advice, job.rowsLayout.ChannelCount));
}

// Trims spaces at both ends only, so "  A1 " becomes "A1"; the 64 limit counts bytes after
// trimming, and bytes above 0x7F pass.
Status SetUnitSerial(Job& job, std::string_view serial)
{
    while (!serial.empty() && serial.front() == ' ')
        serial.remove_prefix(1);
    while (!serial.empty() && serial.back() == ' ')
        serial.remove_suffix(1);
    if (serial.size() > 64)
        return Status::Failed(Failure::BadData, "a unit serial number has at most 64 characters");
    for (const char c : serial)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return Status::Failed(Failure::BadData,
                                  "a unit serial number is printable text, without control characters");
    job.unitSerial = std::string(serial);
    return Status::Done();
}

bool SetCoefficients(Job& job, const FitCoefficients& coefficients)
{
    // Compared bit for bit: a NaN typed in again is no change either.
    if (std::memcmp(&coefficients, &job.coefficients, sizeof coefficients) == 0)
        return false;
    job.coefficients = coefficients;
    job.coefficientsEdited = true;
    Recompute(job);
    return true;
}

// Each channel becomes the constant 1000 with no drift terms; rowsSetAside is left as it was.
void ResetCoefficients(Job& job)
{
    for (Coefficients& a : job.coefficients)
        a = {1000.0, 0.0, 0.0, 0.0, 0.0};
    job.source = JobSource::Panel;
    job.equationFile = {};
    job.coefficientsEdited = false;
    Recompute(job);
}

// Automatic mode needs rows in use and a proposal; without one the job is left unchanged.
JobResult SetSetPoint(Job& job, const SetPointRequest& request)
{
    unsigned temperature = request.temperature;
    if (request.automatic) {
        bool proposed = false;
        if (const MeasurementTable* rows = job.rowsInUse())
            temperature = ProposedSetPointTemperature(*rows, job.layout, proposed);
        if (!proposed)
            return {JobStatus::NoSetPointProposal, {}};
    }
    job.setPointGiven = true;
    job.setPointRequest = request;
    job.requestedSetPoint = temperature;
    Recompute(job);
    return {};
}

// Refuse reasons come from noSensorModel or the channel and cause; Ask names what DecideUpload
// found.
std::string UploadDecision::reason() const
{
    switch (verdict) {
        case UploadVerdict::Refuse:
            if (noSensorModel)
                return "no sensor model is selected";
            return "the CF table of channel CH" + std::to_string(channel) + " cannot be computed, " + cause;
        case UploadVerdict::Ask:
            if (suspectTotal > 0 && !driftLines.empty())
                return "suspect CF entries and a raised drift; the upload was not confirmed";
            if (suspectTotal > 0)
                return "suspect CF entries; the upload was not confirmed";
            return "the coefficients typed in raise the drift; the upload was not confirmed";
        case UploadVerdict::Send:
            break;
    }
    return {};
}

std::string UploadDecision::question() const
{
    std::string text;
    if (suspectTotal > 0)
        text += std::to_string(suspectTotal) + " CF entries would not compensate the sensor:\n" + suspectLines + "\n";
    if (!driftLines.empty())
        text += "The coefficients typed in raise the drift after compensation above the drift before:\n" + driftLines +
                "\n";
    return text + "Upload these tables anyway?";
}

// Refusals come first, each returning at the first failing channel: no channels, an unusable TL
// table, a CF entry that is not finite, a set-point value outside 1..65535, or an all-zero CF
// table. Only then do suspect entries or a raised drift turn the verdict to Ask, unless force.
UploadDecision DecideUpload(const Job& job, bool force, int maxLines)
{
    UploadDecision d;
    const int channels = std::min<int>(job.channels(), kMaxChannels);
    if (channels == 0) {
        d.verdict = UploadVerdict::Refuse;
        d.noSensorModel = true;
        return d;
    }
    const Compensation& c = job.compensation;
    // Capped at kCurvePoints so the loops stay within the cause and CF arrays.
    const int entries = std::min<int>(job.layout.CfSendCount, kCurvePoints);
    // A value that is not a number the sensor can hold reaches it as 0: a table
    // of zeros, or zeros among the factors, is never a compensation.
    if (const UnusableTable bad = FindUnusableTable(c.tl, c.setPoint.temperature, channels, entries);
        bad.channel >= 0) {
        d.verdict = UploadVerdict::Refuse;
        d.channel = bad.channel;
        d.cause = bad.cause;
        return d;
    }
    const SuspectEntries& suspect = job.drift.suspect;
    for (int k = 0; k < channels; ++k) {
        for (int i = 0; i < entries; ++i)
            if (suspect.cause[k][i] == SuspectCause::NotFinite) {
                d.verdict = UploadVerdict::Refuse;
                d.channel = k;
                // A TL of 0 and a TL that is not finite are told apart, since either leaves the
                // entry not finite.
                d.cause = "its entry at " + std::to_string(i) + " \u00B0C is not a finite number (TL " +
                          (c.tl[k][i] == 0.0 ? std::string("0") : std::string("not finite")) + " there)";
                return d;
            }
        if (const double value = UnnarrowedSetPointValue(c.tl, c.setPoint.temperature, k); !SetPointValueFits(value)) {
            d.verdict = UploadVerdict::Refuse;
            d.channel = k;
            d.cause = "the set-point value (TL at " + std::to_string(c.setPoint.temperature) + " \u00B0C) is " +
                      WholeNumber(value) + ", outside 1..65535";
            return d;
        }
        if (std::all_of(c.cf[k].begin(), c.cf[k].begin() + entries, [](std::uint16_t v) { return v == 0; })) {
            d.verdict = UploadVerdict::Refuse;
            d.channel = k;
            d.cause = "every entry is 0 (the channel would read 0)";
            return d;
        }
    }
    d.suspectTotal = suspect.total;
    if (suspect.total > 0)
        d.suspectLines = DescribeSuspectEntries(suspect, maxLines);
    for (int k = 0; k < channels; ++k)
        if (job.driftRaised[k])
            d.driftLines += (d.driftLines.empty() ? "" : "\n") + std::string("CH") + std::to_string(k) + ": " +
                            Percent(job.drift.channels[k].after) + " % after compensation, " +
                            Percent(job.drift.channels[k].before) + " % before";
    if (!force && (d.suspectTotal > 0 || !d.driftLines.empty()))
        d.verdict = UploadVerdict::Ask;
    return d;
}

// Pairs with NewTable: the table was built by placement new in aligned_alloc memory, so it is
// destroyed explicitly and released with free, not delete.
void TableDeleter::operator()(MeasurementTable* table) const
{
    table->~MeasurementTable();
    std::free(table);
}

TablePtr NewTable()
{
    // The size is rounded up to whole 2 MiB pages, which aligned_alloc requires: 3 MiB becomes 4
    // MiB.
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    const std::size_t size = (sizeof(MeasurementTable) + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, size);
    if (!memory)
        throw std::bad_alloc();
    (void)::madvise(memory, size, MADV_HUGEPAGE);  // advice only: ordinary pages without it
    return TablePtr(new (memory) MeasurementTable);
}

}  // namespace korvalix
