#pragma once
// The panels' compensation job and which page groups show it. Every change
// of either goes through here: each call changes the job through its own
// functions (analysis/job.h) and then says once, with changed(parts), which
// parts of the panel it changed. The view (gui/panels/job_view.h) follows
// that signal; no caller draws.

#include "analysis/job.h"

#include <QObject>

#include <array>
#include <memory>
#include <string>

namespace korvalix {

enum JobViewPart : unsigned {
    kViewDataPages = 1u << 0,  // the rows in use with the fitted curves over them
    kViewTlPages = 1u << 1,    // while shown (Workbench::curvesShown)
    kViewCfPages = 1u << 2,    // while shown (Workbench::tablesShown)
    kViewCompPages = 1u << 3,  // the compensated rows, with rows in use
    // The coefficient fields, degrees, set point, model selector, unit serial,
    // weighting, set-point values, drift table, verdict, measured range,
    // set-point warning, the degree advice, coverage and swing warning of the
    // data pages, and the marks of the set point and the range.
    kViewFigures = 1u << 4,
    kViewAll = 0x1Fu,
};

class Workbench : public QObject {
    Q_OBJECT

public:
    // The compensated signal of each channel for the job's rows, as the
    // compensated pages show it.
    using CompensatedRows = std::array<std::array<double, kTableRows>, kMaxChannels>;

    // Allocates the table the rows are read into and the compensated rows,
    // once: 32 x 32767 in both forms, untouched until a file fills them.
    Workbench();

    const Job& job() const { return job_; }
    const MeasurementTable& table() const { return *table_; }
    // The graphs that show the rows keep these (views, not copies): nothing
    // shows the rows while they are read into (rowsAboutToBeRead).
    std::shared_ptr<const MeasurementTable> tableOwner() const { return table_; }
    std::shared_ptr<const CompensatedRows> compensatedOwner() const { return compensated_; }
    // Worked out by the view from the job's rows and tables when it draws
    // the compensated pages.
    CompensatedRows& compensatedRows() { return *compensated_; }
    // The TL pages show the job once curves were asked for (a load, a fit, a
    // file, typed coefficients, a reset), the CF pages once tables were asked
    // for (calculate CF, upload, report, export) until a new load or fit.
    bool curvesShown() const { return curvesShown_; }
    bool tablesShown() const { return tablesShown_; }

    // The data file read with the job's model and degrees and fitted, its
    // bytes hashed for the journal and the report, and the set point the
    // data propose taken (with fewer than three rows the one in use stays).
    JobResult loadDataFile(const std::string& path);
    // Nothing changes unless done.
    JobResult loadEquationFile(const std::string& path, bool acceptForeign);
    bool setModel(SensorModelCode model);
    // The technician's degrees: a new fit (curves shown, tables hidden).
    void setDegrees(const FitDegrees& degrees);
    // The degrees stored in the settings file, taken at start: no page group changes.
    void restoreDegrees(const FitDegrees& degrees);
    void setWeighting(FitWeighting weighting);
    void useAdvisedDegrees();
    bool setCoefficients(const FitCoefficients& coefficients);  // typed in
    void resetCoefficients();
    JobResult setSetPoint(const SetPointRequest& request);
    // The unit's serial number, kept from file to file until changed. A
    // refused one (too long, control characters) leaves the job's, and the
    // field is drawn again from the job either way.
    Status setUnitSerial(const std::string& serial);
    // A request to show a page group draws it afresh, shown before or not.
    void showCurves();
    void showTables();
    // Upload, Save report and the exports take the job as it stands: both
    // page groups shown, and every part drawn again from the job, so that a
    // value put into a control without its commit shows the job's again.
    void showJobAsTaken();

signals:
    // After each change, once: the JobViewPart bits it changed (never 0).
    void changed(unsigned parts);
    // Before rows are read into the table: nothing may show its rows meanwhile.
    void rowsAboutToBeRead();

private:
    // The page groups' new state, and the parts that changes.
    unsigned showGroups(bool curves, bool tables);
    void emitChanged(unsigned parts);

    std::shared_ptr<MeasurementTable> table_;
    std::shared_ptr<CompensatedRows> compensated_;
    Job job_;
    bool curvesShown_ = false;
    bool tablesShown_ = false;
};

}  // namespace korvalix
