#pragma once
// The command-line side of the compensation job (analysis/job.h): the job's
// functions with the tool's checks before them and its exit statuses for
// their failures. Every number comes from the job, as in the GUI.

#include <string>

#include "analysis/job.h"
#include "core/sensor_models.h"

namespace korvalix::cli {

// The model's name as the selector shows it, without the code ("LUMAVEX3").
std::string ModelName(SensorModelCode code);
// True for one of the eleven model codes.
bool IsKnownModel(SensorModelCode code);

// How a data file is fitted.
struct FitRequest {
    FitDegrees degrees = kDefaultFitDegrees;
    bool advisedDegrees = false;  // each channel at its recommended degree instead
    FitWeighting weighting = FitWeighting::Rows;
};

// Loads the data file with the model's layout into `table` and fits it at the
// degrees. `table` is scratch space (one per thread); the job points at it.
// Throws CliError.
void LoadDataJob(const std::string& path, SensorModelCode model, const FitDegrees& degrees, MeasurementTable& table,
                 Job& job);
// The same as the request asks: its degrees or the advised ones, its weighting.
void LoadDataJob(const std::string& path, SensorModelCode model, const FitRequest& request, MeasurementTable& table,
                 Job& job);

// Takes the coefficients from an equation file for the model. Throws CliError.
void LoadEquationJob(const std::string& path, SensorModelCode model, Job& job);

// Resolves the set point (auto needs the job's rows) and computes TL curves,
// set-point values and CF tables. Throws CliError.
void CompensateJob(const SetPointRequest& request, Job& job);

// A job's warnings on standard error, each after the file it is about.
void PrintWarnings(const Job& job);

}  // namespace korvalix::cli
