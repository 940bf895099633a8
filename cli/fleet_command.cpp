// korvalix-cli fleet: the successful uploads of every bench side by side, from
// the plant database or from journal files: per model and channel the median
// and spread of the drift and the set-point value, and the uploads far off the
// others. Text, CSV or JSON, and a PDF page per model.

#include "cli/cli_error.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/json_writer.h"
#include "cli/output.h"
#include "cli/plant_access.h"
#include "cli/reports.h"
#include "analysis/job.h"
#include "records/fleet.h"
#include "records/journal_reader.h"
#include "records/number_text.h"
#include "records/plant_db.h"
#include "records/record_id.h"
#include "records/table_export.h"
#include "report/fleet_pdf.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

namespace korvalix::cli {

namespace {

// Non-finite values print as "-". %.4g keeps four significant digits, so 0.0123456 gives "0.01235"
// and 123456 gives "1.235e+05", well inside 32 characters.
std::string Figure(double v)
{
    if (!std::isfinite(v))
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

// The "median" key is written before the branch. An empty spread (count 0) gets null for both
// median and mad rather than numbers with no meaning.
void WriteSpread(JsonWriter& json, const RobustSpread& s)
{
    json.beginObject().key("count").value(s.count).key("median");
    if (s.count > 0)
        json.value(s.median).key("mad").value(s.mad);
    else
        json.null().key("mad").null();
    json.endObject();
}

void WriteOutlier(JsonWriter& json, const FleetOutlier& o)
{
    json.beginObject()
        .key("id")
        .value(o.id)
        .key("time")
        .value(o.time)
        .key("bench")
        .value(o.bench)
        .key("firmware")
        .value(o.firmware)
        .key("channel")
        .value(o.channel)
        .key("figure")
        .value(FleetFigureName(o.figure))
        .key("value")
        .value(o.value)
        .key("median")
        .value(o.median)
        .key("z")
        .value(o.z)
        .key("model")
        .value(o.model)
        .key("setpoint_temperature");
    // A negative set-point temperature means the model has none: written as null here, "without a
    // set point" in the text.
    o.temperature < 0 ? json.null() : json.value(o.temperature);
    json.endObject();
}

void NumberOrNull(JsonWriter& json, double v)
{
    // JSON has no form for NaN or infinity, so such values become null.
    std::isfinite(v) ? json.value(v) : json.null();
}

// key names the grouping field ("bench" or "day"), so one helper writes both lists. rate() may be
// NaN, for instance with no PASS and no FAIL, and then becomes null.
void WritePassCounts(JsonWriter& json, const char* key, const std::vector<FleetPassCount>& counts)
{
    json.beginArray();
    for (const FleetPassCount& c : counts) {
        json.beginObject()
            .key(key)
            .value(c.key)
            .key("pass")
            .value(c.pass)
            .key("fail")
            .value(c.fail)
            .key("no_limits")
            .value(c.noLimits)
            .key("not_judged")
            .value(c.notJudged)
            .key("rate");
        NumberOrNull(json, c.rate());
        json.endObject();
    }
    json.endArray();
}

void WriteQuality(JsonWriter& json, const FleetModel& m)
{
    json.key("pass_rate").beginObject().key("benches");
    WritePassCounts(json, "bench", m.passByBench);
    json.key("days");
    WritePassCounts(json, "day", m.passByDay);
    json.endObject();
    json.key("cpk");
    // Capability stays empty when no upload's verdict carries DRIFT AFTER MAX; JSON then gives
    // null rather than an empty array.
    if (m.capability.empty()) {
        json.null();
    } else {
        json.beginArray();
        for (const FleetCapability& c : m.capability) {
            json.beginObject().key("channel").value(c.channel).key("count").value(c.count).key("limit").value(c.limit);
            json.key("mean");
            NumberOrNull(json, c.mean);
            json.key("sigma");
            NumberOrNull(json, c.sigma);
            json.key("cpk");
            NumberOrNull(json, c.cpk);
            json.endObject();
        }
        json.endArray();
    }
    json.key("control").beginArray();
    for (const FleetControl& c : m.control) {
        json.beginObject().key("channel").value(c.channel).key("centre").value(c.centre).key("sigma");
        NumberOrNull(json, c.sigma);
        json.key("upper");
        // The control limits are centre plus and minus 3 sigma: centre 0.2 with sigma 0.05 gives
        // 0.35 and 0.05. A non-finite sigma makes both limits null.
        NumberOrNull(json, c.centre + 3 * c.sigma);
        json.key("lower");
        NumberOrNull(json, c.centre - 3 * c.sigma);
        json.key("points").beginArray();
        // rule_1 marks a point beyond 3 sigma and rule_4 a run of 8 or more on one side, matching
        // the labels QualityText prints.
        for (const FleetControlPoint& p : c.points)
            json.beginObject()
                .key("id")
                .value(p.id)
                .key("time")
                .value(p.time)
                .key("bench")
                .value(p.bench)
                .key("value")
                .value(p.value)
                .key("rule_1")
                .value(p.rule1)
                .key("rule_4")
                .value(p.rule4)
                .endObject();
        json.endArray().endObject();
    }
    json.endArray();
}

std::string FleetJson(const FleetView& view, const FleetFilter& filter, const std::string& database,
                      const std::vector<std::string>& journals)
{
    JsonWriter json = BeginDocument("fleet");
    json.key("source").beginObject();
    // RunFleet refuses --db together with journal files, so the source holds either the database
    // or the journal list, never both.
    if (!database.empty()) {
        json.key("database").value(database);
    } else {
        json.key("journals").beginArray();
        for (const std::string& path : journals)
            json.value(path);
        json.endArray();
    }
    json.endObject();
    json.key("filter").beginObject().key("since");
    filter.since.empty() ? json.null() : json.value(filter.since);
    json.key("model");
    // Filters that were not given are written as null: an empty since or bench, and a zero model.
    filter.model == 0 ? json.null() : json.value(filter.model);
    json.key("bench");
    filter.bench.empty() ? json.null() : json.value(filter.bench);
    json.endObject();
    json.key("records").value(view.records);
    json.key("models").beginArray();
    for (const FleetModel& m : view.models) {
        json.beginObject()
            .key("code")
            .value(m.code)
            .key("name")
            .value(SensorModelName(static_cast<SensorModelCode>(m.code)))
            .key("setpoint_temperature");
        m.temperature < 0 ? json.null() : json.value(m.temperature);
        json.key("uploads")
            .value(m.uploads)
            .key("interrupted")
            .value(m.interrupted)
            .key("running")
            .value(m.running)
            .key("sensors")
            .value(m.sensors)
            .key("channels")
            .beginArray();
        for (const FleetChannel& c : m.channels) {
            json.beginObject().key("channel").value(c.channel);
            // Each figure from 0 to kFleetFigures - 1 gets its own key, named by FleetFigureName,
            // in the channel object.
            for (int f = 0; f < kFleetFigures; ++f) {
                json.key(FleetFigureName(static_cast<FleetFigure>(f)));
                WriteSpread(json, c.spread[f]);
            }
            json.endObject();
        }
        json.endArray();
        WriteQuality(json, m);
        json.endObject();
    }
    json.endArray();
    // Outliers from all models go into one top-level array; each one carries its model and
    // set-point temperature, so they can still be told apart.
    json.key("outliers").beginArray();
    for (const FleetModel& m : view.models)
        for (const FleetOutlier& o : m.outliers)
            WriteOutlier(json, o);
    json.endArray().endObject();
    return json.text();
}

// CSV gets NumberText, not Figure's four digits. A non-finite value becomes an empty field.
std::string Exact(double v)
{
    return std::isfinite(v) ? NumberText(v) : std::string();
}

std::string FleetCsv(const FleetView& view)
{
    // The CSV lists only the outliers, one row each; the per-channel spreads appear only in the
    // text and JSON forms.
    std::string out = "model,setpoint_temperature,id,time,bench,firmware,channel,figure,value,median,z\n";
    for (const FleetModel& m : view.models)
        for (const FleetOutlier& o : m.outliers) {
            AppendCsvField(out, std::to_string(o.model), true);
            // An empty field stands for no set point, as null does in JSON.
            AppendCsvField(out, o.temperature < 0 ? std::string() : std::to_string(o.temperature));
            AppendCsvField(out, Printable(o.id));
            AppendCsvField(out, Printable(o.time));
            AppendCsvField(out, Printable(o.bench));
            AppendCsvField(out, Printable(o.firmware));
            AppendCsvField(out, std::to_string(o.channel));
            AppendCsvField(out, FleetFigureName(o.figure));
            AppendCsvField(out, Exact(o.value));
            AppendCsvField(out, Exact(o.median));
            AppendCsvField(out, Exact(o.z));
            out += '\n';
        }
    return out;
}

// "1 sensor", "2 sensors"
std::string Counted(long long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string SetPointText(int temperature)
{
    return temperature < 0 ? std::string("without a set point")
                           : "at set point " + std::to_string(temperature) + " degrees";
}

void PassText(std::string& out, const char* title, const std::vector<FleetPassCount>& counts)
{
    // The rate is PASS / (PASS + FAIL): NO LIMITS and verdict-less uploads are reported beside it
    // but not counted in it.
    out += std::string("  Pass rate per ") + title + " (PASS of PASS and FAIL):\n";
    for (const FleetPassCount& c : counts) {
        const double rate = c.rate();
        char row[64];
        // One decimal as a percentage, so a rate of 0.9375 prints "93.8 %". A NaN rate prints "-"
        // in place of this row text.
        std::snprintf(row, sizeof row, "%.1f %%", rate * 100);
        out += "    " + Printable(c.key) + "  " + (std::isnan(rate) ? std::string("-") : std::string(row)) + "  (" +
               std::to_string(c.pass) + " PASS, " + std::to_string(c.fail) + " FAIL";
        if (c.noLimits > 0)
            out += "; " + std::to_string(c.noLimits) + " NO LIMITS, counted apart";
        if (c.notJudged > 0)
            out += "; " + std::to_string(c.notJudged) + " without a verdict, counted apart";
        out += ")\n";
    }
}

void QualityText(std::string& out, const FleetModel& m)
{
    // A model with no successful upload gets no pass-rate, Cpk or control-chart lines.
    if (m.uploads == 0)
        return;
    PassText(out, "bench", m.passByBench);
    PassText(out, "day", m.passByDay);
    if (m.capability.empty())
        out += "  Cpk of drift after: no upload's verdict carries DRIFT AFTER MAX.\n";
    for (const FleetCapability& c : m.capability)
        out += "  Cpk of drift after CH" + std::to_string(c.channel) + " against " + Figure(c.limit) +
               " %: " + Figure(c.cpk) + " (mean " + Figure(c.mean) + ", sigma " + Figure(c.sigma) + ", " +
               Counted(c.count, "upload", "uploads") + ")\n";
    for (const FleetControl& c : m.control) {
        out += "  Control chart of drift after CH" + std::to_string(c.channel) + ": centre " + Figure(c.centre) +
               ", limits " + Figure(c.centre - 3 * c.sigma) + " to " + Figure(c.centre + 3 * c.sigma) + "\n";
        // Only points that break rule 1 or rule 4 are listed, with the rule or rules they break.
        for (const FleetControlPoint& p : c.points)
            if (p.rule1 || p.rule4)
                out += "    " + Printable(p.time) + "  " + Printable(p.bench) + "  " + Figure(p.value) + "  " +
                       (p.rule1 ? (p.rule4 ? "beyond 3 sigma; 8 or more on one side" : "beyond 3 sigma")
                                : "8 or more on one side") +
                       "  id " + Printable(p.id) + "\n";
    }
}

std::string FleetText(const FleetView& view, const std::string& source)
{
    std::string out = "Fleet view of " + Counted(view.records, "record", "records") + " from " + source + "\n";
    if (view.models.empty())
        out += "No upload matches.\n";
    for (const FleetModel& m : view.models) {
        out += "\nModel " + std::to_string(m.code) + " " +
               std::string(SensorModelName(static_cast<SensorModelCode>(m.code))) + " " + SetPointText(m.temperature) +
               ": " + Counted(m.uploads, "successful upload", "successful uploads") + " of " +
               Counted(m.sensors, "sensor", "sensors");
        if (m.interrupted > 0)
            out += "; " + std::to_string(m.interrupted) + " interrupted (counted apart)";
        if (m.running > 0)
            out += "; " + std::to_string(m.running) + " running now (counted apart)";
        out += "\n";
        char row[160];
        // The header row uses the same fixed widths as the data rows below, so the columns line
        // up; 160 bytes holds a row even at these widths.
        std::snprintf(row, sizeof row, "  %-8s %-16s %6s %12s %12s\n", "channel", "figure", "count", "median", "MAD");
        out += row;
        for (const FleetChannel& c : m.channels)
            for (int f = 0; f < kFleetFigures; ++f) {
                const RobustSpread& s = c.spread[f];
                std::snprintf(row, sizeof row, "  CH%-6d %-16s %6d %12s %12s\n", c.channel,
                              FleetFigureText(static_cast<FleetFigure>(f)), s.count,
                              s.count ? Figure(s.median).c_str() : "-", s.count ? Figure(s.mad).c_str() : "-");
                out += row;
            }
        if (m.outliers.empty()) {
            // The outliers and their robust z come from FleetCollector; this code only prints
            // them.
            out += "  No outliers (robust z above 3.5).\n";
        } else {
            out += "  Outliers (robust z above 3.5):\n";
            for (const FleetOutlier& o : m.outliers)
                out += "    " + Printable(o.time) + "  " + Printable(o.bench) + "  \"" + Printable(o.firmware) +
                       "\"  CH" + std::to_string(o.channel) + " " + FleetFigureText(o.figure) + " " + Figure(o.value) +
                       " (median " + Figure(o.median) + ", z " + Figure(o.z) + ")  id " + Printable(o.id) + "\n";
        }
        QualityText(out, m);
    }
    return out;
}

// The serial as the records carry it: blanks around it dropped.
std::string SerialOf(const std::string& given)
{
    Job probe;
    (void)SetUnitSerial(probe, given);
    return probe.unitSerial;
}

std::string UnitJson(const UnitHistory& history, const std::string& serial)
{
    JsonWriter json = BeginDocument("fleet-unit");
    // left_out counts the older records not included in the list below.
    json.key("unit_serial").value(serial).key("left_out").value(static_cast<long long>(history.leftOut()));
    json.key("records").beginArray();
    for (const UnitRecord& r : history.records()) {
        json.beginObject().key("time").value(r.time).key("kind").value(r.kind).key("id").value(r.id);
        json.key("bench").value(r.bench).key("operator");
        r.operatorName.empty() ? json.null() : json.value(r.operatorName);
        json.key("model").value(r.model).key("setpoint_temperature");
        r.temperature < 0 ? json.null() : json.value(r.temperature);
        json.key("outcome").value(r.outcome).key("verdict");
        r.verdict.empty() ? json.null() : json.value(r.verdict);
        json.key("drift_after_max");
        NumberOrNull(json, r.worstDriftAfter);
        json.key("upload");
        r.upload.empty() ? json.null() : json.value(r.upload);
        json.endObject();
    }
    json.endArray().endObject();
    return json.text();
}

std::string UnitCsv(const UnitHistory& history)
{
    std::string out = "time,kind,id,bench,operator,model,setpoint_temperature,outcome,verdict,drift_after_max,upload\n";
    for (const UnitRecord& r : history.records()) {
        AppendCsvField(out, Printable(r.time), true);
        AppendCsvField(out, Printable(r.kind));
        AppendCsvField(out, Printable(r.id));
        AppendCsvField(out, Printable(r.bench));
        AppendCsvField(out, Printable(r.operatorName));
        AppendCsvField(out, std::to_string(r.model));
        AppendCsvField(out, r.temperature < 0 ? std::string() : std::to_string(r.temperature));
        AppendCsvField(out, Printable(r.outcome));
        AppendCsvField(out, Printable(r.verdict));
        AppendCsvField(out, Exact(r.worstDriftAfter));
        AppendCsvField(out, Printable(r.upload));
        out += '\n';
    }
    return out;
}

std::string UnitText(const UnitHistory& history, const std::string& serial, const std::string& source)
{
    // records() is taken once, so the count in the heading and the rows printed below come from
    // the same vector.
    const std::vector<UnitRecord> records = history.records();
    std::string out = "History of unit " + Printable(serial) + " from " + source + ": " +
                      Counted(static_cast<long long>(records.size()), "record", "records") + "\n";
    if (history.leftOut() > 0)
        out +=
            "(" + Counted(static_cast<long long>(history.leftOut()), "older record", "older records") + " left out)\n";
    for (const UnitRecord& r : records) {
        out += "  " + Printable(r.time) + "  " + Printable(r.kind) + "  " + Printable(r.bench) + "  " +
               (r.operatorName.empty() ? std::string("-") : Printable(r.operatorName)) + "  model " +
               std::to_string(r.model) + (r.temperature < 0 ? std::string() : " at " + std::to_string(r.temperature)) +
               "  " + Printable(r.outcome) + "  " +
               (r.verdict.empty() ? std::string("no verdict") : Printable(r.verdict)) + "  drift after max " +
               Figure(r.worstDriftAfter) + " %  id " + Printable(r.id);
        if (!r.upload.empty())
            out += "  (of upload " + Printable(r.upload) + ")";
        out += "\n";
    }
    return out;
}

}  // namespace

int RunFleet(const QStringList& arguments)
{
    using O = CommonOptions;
    const CommandLine line(
        "fleet", arguments,
        {&O::db, &O::dbTimeout, &O::since, &O::model, &O::bench, &O::unit, &O::json, &O::csv, &O::output});
    if (line.helpAsked())
        return PrintCommandHelp("fleet");
    // CSV and JSON are exclusive; with neither, text is written.
    line.refuseTogether(line.opt().csv, line.opt().json);
    const std::vector<std::string> journals = line.positional();
    const bool fromDatabase = line.isSet(line.opt().db);
    // Exactly one source is allowed: --db or journal files, not both and not neither.
    if (fromDatabase && !journals.empty())
        line.usage("--db and journal files cannot be given together.");
    if (!fromDatabase && journals.empty())
        line.usage("the records are missing: give --db URI or one or more journal files.");
    if (!fromDatabase && line.isSet(line.opt().dbTimeout))
        line.usage("--db-timeout applies to --db only.");
    FleetFilter filter;
    filter.since = line.value(line.opt().since);
    // --since is checked only when given; the empty default means no lower bound.
    if (line.isSet(line.opt().since) && !IsJournalSince(filter.since))
        line.usage("--since \"" + filter.since +
                   "\" is not a date (2026-03-09) or date and time (2026-03-09T14:30) in UTC.");
    if (line.isSet(line.opt().model))
        filter.model = line.model();
    filter.bench = line.value(line.opt().bench);
    if (line.isSet(line.opt().bench) && !IsBenchName(filter.bench))
        line.usage("--bench \"" + filter.bench + "\" is not a bench name (1 to 64 characters, no control characters).");
    const bool unitAsked = line.isSet(line.opt().unit);
    const std::string serial = line.value(line.opt().unit);
    if (unitAsked) {
        Job probe;
        // A serial that SetUnitSerial accepts but leaves empty (blanks only) is refused too, and
        // the message says which case it was.
        if (const Status ok = SetUnitSerial(probe, serial); !ok || probe.unitSerial.empty())
            line.usage("--unit \"" + Printable(serial) + "\" is not a unit serial number" +
                       (ok ? std::string(" (it is empty)") : " (" + ok.reason() + ")") + ".");
        // The PDF is drawn only from the fleet view, so -o makes no sense with --unit.
        if (line.isSet(line.opt().output))
            line.usage("--unit and -o cannot be given together: the unit's history is text, CSV or JSON.");
    }
    // The history is built even without --unit, with an empty serial; in that case nothing is
    // added to it or read from it.
    UnitHistory history(unitAsked ? SerialOf(serial) : std::string(), filter);
    const std::string uri = line.value(line.opt().db);
    // PlantAccessOf is called only with --db, so the database options are read only when a
    // database is used.
    const PlantAccess access = fromDatabase ? PlantAccessOf(line) : PlantAccess{};
    const std::string database = fromDatabase ? PlantDatabaseName(uri) : std::string();

    FleetCollector fleet(filter);
    if (fromDatabase) {
        // The since, model and bench filters go to the database query as well as to the collectors
        // built from filter.
        const Status read = ReadPlantRecords(
            uri, {filter.since, filter.model, filter.bench},
            [&](const std::string& id, const std::string& text) {
                const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
                // With --unit each record goes only to the unit history; otherwise it goes only to
                // the fleet collector.
                unitAsked ? history.add(id, document.object()) : fleet.add(id, document.object());
            },
            access);
        if (!read)
            throw CliError(ExitStatusFor(read.failure()), read.reason() + ".");
    } else {
        for (const std::string& path : journals) {
            const std::string shown = Printable(path);
            const JournalReadResult read = ReadJournal(
                path, {filter.since, {}},
                [&](const JournalEntry& entry) {
                    const std::string id =
                        EffectiveRecordId(entry.record.value(QLatin1String("id")).toString().toStdString(), entry.text);
                    unitAsked ? history.add(id, entry.record) : fleet.add(id, entry.record);
                },
                [&](std::int64_t, const std::string& note) {
                    // Each skipped line is reported as a note, and reading goes on; the line
                    // number passed in is not used.
                    std::fprintf(stderr, "korvalix-cli: note: %s: %s.\n", shown.c_str(), note.c_str());
                });
            // A journal that cannot be opened or read stops the whole command with kExitNoInput,
            // before any output, so records from earlier files are not shown.
            if (!read.opened || !read.error.empty())
                throw CliError(kExitNoInput, shown + ": " + read.error + ".");
            // A summary of further skipped lines, when the reader has one.
            if (const std::string more = MoreSkippedLinesText(read); !more.empty())
                std::fprintf(stderr, "korvalix-cli: note: %s: %s.\n", shown.c_str(), more.c_str());
        }
    }
    std::string source = database;
    if (!fromDatabase) {
        // The source label is the path for a single journal, or a count such as "3 journal files".
        source = journals.size() == 1 ? Printable(journals[0]) : std::to_string(journals.size()) + " journal files";
    }
    if (unitAsked) {
        if (line.isSet(line.opt().json))
            WriteOutput({}, UnitJson(history, SerialOf(serial)));
        else if (line.isSet(line.opt().csv))
            WriteOutput({}, UnitCsv(history));
        else
            WriteOutput({}, UnitText(history, SerialOf(serial),
                                     fromDatabase ? "the plant database (" + database + ")" : source));
        return kExitOk;
    }
    const FleetView view = fleet.view();
    // Duplicates are noted on standard error so the records count in the output is not mistaken
    // for distinct uploads.
    if (view.duplicates > 0)
        std::fprintf(stderr, "korvalix-cli: note: %s given more than once and counted once.\n",
                     Counted(view.duplicates, "record was", "records were").c_str());

    // The PDF is extra to the standard output document, not a replacement: text, CSV or JSON is
    // still written after it.
    if (line.isSet(line.opt().output)) {
        // Fonts and a painter for the PDF only; no display needed.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication requires argc and argv to stay valid while it lives; static storage
        // keeps them valid, and the program name is the only argument.
        static int argc = 1;
        static char name[] = "korvalix-cli";
        static char* argv[] = {name, nullptr};
        // The application lives only until the end of this block, which covers the WriteFleetPdf
        // call.
        const QGuiApplication application(argc, argv);
        FleetPdfInput in;
        in.source = fromDatabase ? "plant database " + database : source;
        in.filter = filter;
        const std::string pdf = line.value(line.opt().output);
        // A PDF write failure maps through ExitStatusFor, so an unwritable path gives
        // kExitCantCreate.
        if (const Status written = WriteFleetPdf(pdf, view, in); !written)
            throw CliError(ExitStatusFor(written.failure()), pdf + ": cannot be written (" + written.reason() + ").");
    }
    if (line.isSet(line.opt().json))
        WriteOutput({}, FleetJson(view, filter, database, journals));
    else if (line.isSet(line.opt().csv))
        WriteOutput({}, FleetCsv(view));
    else
        WriteOutput({}, FleetText(view, fromDatabase ? "the plant database (" + database + ")" : source));
    return kExitOk;
}

}  // namespace korvalix::cli
