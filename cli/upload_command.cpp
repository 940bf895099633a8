// korvalix-cli upload: identify the sensor, compute its CF tables and write
// them with the upload run the GUI uses (session/upload_run.h).

#include "cli/cli_error.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "cli/reports.h"
#include "cli/sensor_session.h"
#include "cli/upload_record.h"
#include "link/com_ports.h"
#include "link/upload.h"
#include "link/upload_lock.h"
#include "records/plant_settings.h"
#include "records/record_id.h"
#include "session/upload_run.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace korvalix::cli {

namespace {

struct UploadInput {
    bool fromEquation = false;
    std::string path;
    FitRequest fit;
    SetPointRequest setPoint;
    bool force = false;  // upload suspect tables too
    std::string unitSerial;
    bool requireSerial = false;  // plant.ini [QUALITY] REQUIRE SERIAL
    bool acceptFail = false;     // upload when the verdict is FAIL
};

// Loads the job, ties it to the bytes read, compensates and records it, and
// decides, with the GUI's rules, whether its tables may go out.
void PrepareJob(const UploadInput& input, SensorModelCode model, TablePtr& table, Job& job, UploadJournal& journal)
{
    if (input.fromEquation) {
        LoadEquationJob(input.path, model, job);
    } else {
        table = NewTable();
        LoadDataJob(input.path, model, input.fit, *table, job);
    }
    // The bytes just read, not those the file holds when the tables go out.
    HashSourceFile(job);
    (void)SetUnitSerial(job, input.unitSerial);  // checked on the command line
    CompensateJob(input.setPoint, job);
    journal.job(job);
    if (input.requireSerial && job.unitSerial.empty()) {
        journal.failed(reasons::kNoUnitSerial);
        throw CliError(kExitDataError,
                       "this bench requires a unit serial number (plant.ini: REQUIRE SERIAL), and no --unit was "
                       "given; nothing was written.");
    }
    const UploadDecision decision = DecideUpload(job, input.force, 4);
    if (decision.verdict == UploadVerdict::Send) {
        // Outside the acceptance limits: only on request, and recorded either way.
        const std::optional<Verdict>& verdict = journal.records().record().verdict;
        if (!verdict || verdict->result != VerdictResult::Fail || input.acceptFail)
            return;
        journal.failed(reasons::VerdictFailed(*verdict));
        std::string lines = VerdictFailureLines(*verdict, 4);
        for (std::size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at))
            lines.replace(at, 1, "; ");
        throw CliError(kExitSuspectTable, input.path + ": outside the acceptance limits (" + lines +
                                              "); nothing was written, give --accept-fail to upload anyway.");
    }
    // The journal's words are the GUI's for the same decision; standard error
    // says it for a script.
    journal.failed(decision.reason());
    switch (decision.verdict) {
        case UploadVerdict::Send:
            return;
        case UploadVerdict::Refuse:
            // --force answers the question about suspect entries, never this.
            if (decision.noSensorModel)
                throw CliError(kExitUnavailable, "no sensor model, so no table was sent.");
            throw CliError(kExitDataError, input.path + ": " + decision.reason() + "; nothing was written.");
        case UploadVerdict::Ask:
            break;
    }
    // A wrapped factor or one from a drift curve at or below zero goes into the
    // sensor without complaint and ruins it: only on request.
    std::string where = decision.suspectLines;
    for (std::size_t at = where.find('\n'); at != std::string::npos; at = where.find('\n', at))
        where.replace(at, 1, "; ");
    throw CliError(kExitSuspectTable, input.path + ": " + std::to_string(decision.suspectTotal) +
                                          " CF entries would not compensate the sensor (" + where +
                                          "); nothing was written, give --force to upload them anyway.");
}

// SIGTERM, SIGINT (Ctrl+C) and SIGHUP end the exchange in progress instead of
// the process, so that the outcome is recorded with the tables that reached
// the sensor. The handler only writes the signal's number into a pipe; the
// event loop the exchange waits in reads it.
class InterruptWatch {
public:
    explicit InterruptWatch(SensorLink& link)
    {
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        writeEnd_ = pipe_[1];
        notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, &link] {
            unsigned char number = 0;
            while (::read(pipe_[0], &number, 1) == 1)
                signal_ = number;
            link.shutdown();
        });
        struct sigaction action {};
        action.sa_handler = &InterruptWatch::OnSignal;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 3; ++i)
            ::sigaction(kSignals[i], &action, &previous_[i]);
    }
    ~InterruptWatch()
    {
        if (!notifier_)
            return;
        for (int i = 0; i < 3; ++i)
            ::sigaction(kSignals[i], &previous_[i], nullptr);
        writeEnd_ = -1;
        notifier_.reset();
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    int signal() const { return signal_; }

private:
    static constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
    static void OnSignal(int number)
    {
        const int saved = errno;
        const unsigned char byte = static_cast<unsigned char>(number);
        if (writeEnd_ >= 0)
            (void)::write(writeEnd_, &byte, 1);
        errno = saved;
    }
    static inline volatile std::sig_atomic_t writeEnd_ = -1;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[3]{};
    int signal_ = 0;
};

const char* OutcomeName(UploadOutcome outcome)
{
    switch (outcome) {
        case UploadOutcome::Success:
            return "success";
        case UploadOutcome::ParameterRequestFailed:
            return "parameter_request_failed";
        case UploadOutcome::TableWriteFailed:
            return "table_write_failed";
        case UploadOutcome::NoSensorModel:
            break;
    }
    return "no_sensor_model";
}

std::string SignalName(int number)
{
    return "SIG" + std::string(::sigabbrev_np(number));
}

// The run's progress on standard error, and the signal that ended it.
class CommandHooks : public UploadRunHooks {
public:
    CommandHooks(UploadProgress& progress, const InterruptWatch& interrupt) : progress_(progress), interrupt_(interrupt)
    {
    }
    void tableAccepted(int, double) override { progress_.tableWritten(); }
    void sent() override { progress_.finish(); }
    std::string interruptedBy() const override
    {
        return interrupt_.signal() == 0 ? std::string() : SignalName(interrupt_.signal());
    }

private:
    UploadProgress& progress_;
    const InterruptWatch& interrupt_;
};

int Upload(const QStringList& arguments, UploadJournal& journal)
{
    using O = CommonOptions;
    const CommandLine line("upload", arguments,
                           {&O::equation, &O::setPoint, &O::tcp, &O::serial, &O::baud, &O::replyTime, &O::model,
                            &O::degrees, &O::weighting, &O::force, &O::json, &O::journal, &O::bench, &O::unit,
                            &O::operatorName, &O::limits, &O::acceptFail});
    if (line.helpAsked())
        return PrintCommandHelp("upload");
    UploadInput input;
    input.fromEquation = line.isSet(line.opt().equation);
    line.expectPositional(input.fromEquation ? 0 : 1, "DATAFILE (or --equation FILE)");
    input.path = input.fromEquation ? line.value(line.opt().equation) : line.positional()[0];
    line.refuseWeightingWithEquation();
    input.fit.degrees = line.degrees();
    input.fit.weighting = line.weighting();
    input.setPoint = line.setPoint();
    input.force = line.isSet(line.opt().force);
    input.unitSerial = UnitSerial(line);
    input.acceptFail = line.isSet(line.opt().acceptFail);
    const bool modelGiven = line.isSet(line.opt().model);
    const SensorModelCode expected = modelGiven ? line.model() : 0;
    const LinkTarget target = ReadLinkTarget(line);
    const std::string bench = BenchName(line);
    std::string journalFolderProblem;
    const std::string journalPath = JournalPath(line, true, &journalFolderProblem);
    input.requireSerial =
        ReadPlantSettings(PlantSettingsPathBeside(ProgramPlacesOf(RunningProgramFolder()).settingsFile()))
            .requireSerial;
    UploadContext context;
    context.link = target.described;
    context.bench = bench;
    if (line.isSet(line.opt().operatorName) && !IsBenchName(line.value(line.opt().operatorName)))
        line.usage("--operator \"" + Printable(line.value(line.opt().operatorName)) +
                   "\" is no name (1 to 64 characters, no control characters).");
    context.operatorName =
        OperatorName(line.isSet(line.opt().operatorName) ? line.value(line.opt().operatorName) : std::string());
    context.limits = Limits(line);
    journal.start(journalPath, context, journalFolderProblem);
    journal.source(input.path, input.fromEquation);

    // With the model known, bad input fails before the sensor is touched.
    Job job;
    TablePtr table;
    if (modelGiven)
        PrepareJob(input, expected, table, job, journal);

    // One upload per sensor on this machine. A serial line is locked before it
    // is opened (opening it may reset what hangs on it); a TCP link once it is
    // connected, by the address it reached, and before its first frame.
    UploadLock lock;
    const auto takeLock = [&](const std::string& key) {
        const std::string refused = TakeUploadLock(lock, key, ProgramWithVersion("korvalix-cli"));
        if (refused.empty())
            return;
        journal.failed(refused);
        if (!lock.holder().empty())
            throw CliError(kExitParamFailed, "the sensor on " + target.described + " is busy: " + lock.holder() +
                                                 " is uploading to it; nothing was sent, try again when it is done.");
        throw CliError(kExitCantCreate, "the upload lock cannot be taken: " + lock.error() + "; nothing was sent.");
    };
    const bool overTcp = target.settings.ComProtocol == kProtocolTcp;
    if (!overTcp)
        takeLock(UploadLockKeyFor(target.settings));
    SensorSession session(target);
    if (overTcp)
        takeLock(UploadLockKeyFor(session.link()));
    InterruptWatch interrupt(session.link());
    // A signal during the identify request ends the command before any table.
    const auto stopIfInterrupted = [&] {
        if (interrupt.signal() == 0)
            return;
        const std::string reason = reasons::Interrupted(SignalName(interrupt.signal()), 0, job.channels(), 0);
        const std::string lost = journal.finish(UploadResult::Interrupted, reason, 0, 0);
        throw CliError(128 + interrupt.signal(),
                       reason + "; upload again." + (lost.empty() ? "" : " Its record was not stored: " + lost + "."));
    };
    SensorIdentity identity;
    try {
        identity = session.identify();
    } catch (const CliError&) {
        stopIfInterrupted();
        throw;
    }
    journal.sensor(identity.firmware, identity.model);
    if (modelGiven && identity.model != expected)
        throw CliError(kExitDataError, "the sensor on " + target.described + " is model " +
                                           std::to_string(identity.model) + " (" + ModelName(identity.model) +
                                           "), not --model " + std::to_string(expected) + "; nothing was written.");
    if (!modelGiven)
        PrepareJob(input, identity.model, table, job, journal);

    PrintWarnings(job);
    UploadProgress progress(job.channels());
    CommandHooks hooks(progress, interrupt);
    UploadRunOptions options;
    options.force = input.force;
    options.maxSuspectLines = 4;
    options.acceptFail = input.acceptFail;
    options.requireSerial = input.requireSerial;
    const UploadRunResult run = RunUpload(session.link(), job, lock, journal.records(), hooks, options);
    const int written = run.tables.acknowledged;
    const std::string lost =
        run.recorded() ? std::string()
                       : "the journal \"" + journal.records().path() + "\" could not be written: " + run.recordLost;
    const UploadOutcome outcome = run.outcome;

    int status = kExitOk;
    std::string failure;  // for standard error
    switch (run.stage) {
        case UploadStage::Sent:
            break;
        case UploadStage::JournalNotWritable:
            throw CliError(kExitCantCreate, "the journal \"" + journal.records().path() +
                                                "\" cannot be written: " + run.journalProblem + "; nothing was sent.");
        case UploadStage::Refused:
        case UploadStage::NotConfirmed:
        case UploadStage::NoUnitSerial:
        case UploadStage::VerdictNotAccepted:
        case UploadStage::SensorBusy:
        case UploadStage::LockNotTaken:
            // Decided and locked above already: the job and the lock are the same.
            throw CliError(kExitSoftware, input.path + ": " + run.reason + "; nothing was written.");
    }
    if (!run.interruptedBy.empty())
        throw CliError(128 + interrupt.signal(), run.reason + "; upload again." +
                                                     (lost.empty() ? "" : " Its record was not stored: " + lost + "."));
    switch (outcome) {
        case UploadOutcome::Success:
            break;
        case UploadOutcome::ParameterRequestFailed:
            status = kExitParamFailed;
            failure = "the parameter request to the sensor on " + target.described +
                      " failed: " + session.failureText() + "; no table was written.";
            break;
        case UploadOutcome::TableWriteFailed: {
            // 76 tells a script that the sensor holds a mix of tables: only
            // when one was accepted. Otherwise it is as good as untouched.
            const int total = run.total;
            status = written > 0 ? kExitTableFailed : kExitParamFailed;
            failure = "a table write to the sensor on " + target.described + " failed (table " +
                      std::to_string(written + 1) + " of " + std::to_string(total) + "): " + session.failureText() +
                      (written > 0 ? "; the sensor accepted " + std::to_string(written) + " of the " +
                                         std::to_string(total) + " new tables, the others may be old, upload again."
                                   : "; the sensor accepted none of the new tables, upload again.");
            break;
        }
        case UploadOutcome::NoSensorModel:
            status = kExitUnavailable;
            failure = "no sensor model, so no table was sent.";
            break;
    }

    // An upload without its outcome record is not done: the journal would
    // call it interrupted. A failure keeps its own status, which says what
    // the sensor needs; the lost record is said beside it.
    if (!lost.empty() && status == kExitOk) {
        status = kExitIoError;
        failure = "tables written, record not stored: " + lost + "; the sensor on " + target.described + " holds the " +
                  std::to_string(written) + " new tables, but the journal lists this upload as interrupted.";
    } else if (!lost.empty()) {
        failure += " Its record was not stored: " + lost + ".";
    }

    if (line.isSet(line.opt().json)) {
        JsonWriter json = BeginDocument("upload");
        json.key("link").value(target.described);
        json.key("firmware").value(identity.firmware);
        WriteSourceJson(json, job);
        WriteSetPointJson(json, job);
        WriteChannelsJson(json, job, true);
        WriteWarningsJson(json, job);
        json.key("outcome").value(OutcomeName(outcome));
        json.key("tables_written").value(written);
        if (status != kExitOk) {
            json.key("status").value(status);
            json.key("error").value(failure);
        }
        WriteOutput({}, json.endObject().text());
    } else if (status == kExitOk) {
        WriteOutput({}, "uploaded " + std::to_string(job.channels()) + " CF tables to " + target.described + " (" +
                            Printable(identity.firmware) + ", model " + std::to_string(identity.model) +
                            "), set point " + std::to_string(job.compensation.setPoint.temperature) + "\n");
    }
    if (status != kExitOk)
        throw CliError(status, failure);
    return kExitOk;
}

}  // namespace

// Every attempt past the command line leaves its record in the journal, a
// refused or failed one included.
int RunUpload(const QStringList& arguments)
{
    UploadJournal journal;
    try {
        return Upload(arguments, journal);
    } catch (const CliError& e) {
        journal.failed(e.what());
        throw;
    }
}

}  // namespace korvalix::cli
