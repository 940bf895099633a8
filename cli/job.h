#pragma once
// One compensation job of the command-line tool: a data file (or an equation
// file) for a sensor model, fitted, and its CF tables. Every number comes from
// the same core functions the GUI calls (analysis/compensation.h).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "analysis/compensation.h"
#include "analysis/degree_advice.h"
#include "analysis/fit_residuals.h"
#include "analysis/measurement_table.h"
#include "analysis/residual_drift.h"
#include "core/sensor_models.h"

namespace korvalix::cli {

struct SetPointRequest {
    bool automatic = false;    // the GUI's proposal: the next-to-last row's temperature
    unsigned temperature = 0;  // 0..99 when not automatic
};

// How a data file is fitted.
struct FitRequest {
    FitDegrees degrees = kDefaultFitDegrees;
    bool advisedDegrees = false;  // each channel at its recommended degree instead
    FitWeighting weighting = FitWeighting::Rows;
    bool advise = false;  // the degree advice as well (always with advisedDegrees)
};

struct Job {
    std::string source;  // the data or equation file
    bool fromData = false;
    SensorModelCode model = 0;
    ChannelLayout layout;
    int rows = 0;
    int temperatureMin = 0, temperatureMax = 0;
    int rowsOutsideTable = 0;  // rows below 0 or at 80 degrees and above: no factor for them
    FitDegrees degrees = kDefaultFitDegrees;
    FitWeighting weighting = FitWeighting::Rows;  // data files
    bool advised = false;                         // `advice` holds the degree advice
    RunAdvice advice;
    FitCoefficients coefficients{};
    std::array<FitResidual, kMaxChannels> residuals{};
    bool compensated = false;
    bool automaticSetPoint = false;
    unsigned requestedSetPoint = 0;  // after auto has been resolved
    Compensation compensation;
    ResidualDrift drift;  // with the compensation; drift figures for data files only
    std::vector<std::string> warnings;

    int channels() const { return layout.ChannelCount; }
};

// The model's name as the selector shows it, without the code ("LUMAVEX3").
std::string ModelName(SensorModelCode code);
// True for one of the eleven model codes.
bool IsKnownModel(SensorModelCode code);

struct TableDeleter {
    void operator()(MeasurementTable* table) const;
};
using TablePtr = std::unique_ptr<MeasurementTable, TableDeleter>;

// A table for one job at a time, in huge pages where the system offers them
// (a 32767-row file touches all 12.6 MB: a few faults instead of thousands).
// Left uninitialised: only the rows a file fills are ever read.
TablePtr NewTable();

// Loads the data file with the model's layout and fits it at the degrees.
// `table` is scratch space (one per thread). Throws CliError.
void FitDataFile(const std::string& path, SensorModelCode model, const FitDegrees& degrees, MeasurementTable& table,
                 Job& job);
// The same as the request asks: degrees or the advised ones, weighting, advice.
void FitDataFile(const std::string& path, SensorModelCode model, const FitRequest& request, MeasurementTable& table,
                 Job& job);

// Takes the coefficients from an equation file. Throws CliError.
void LoadEquationFile(const std::string& path, SensorModelCode model, Job& job);

// Resolves the set point (auto needs the job's data still in `table`) and
// computes TL curves, set-point values and CF tables. Throws CliError.
void CompensateJob(const SetPointRequest& request, const MeasurementTable* table, Job& job);

}  // namespace korvalix::cli
