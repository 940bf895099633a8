#pragma once
// What the commands print about a job: readable text, the CF CSV and the JSON
// documents whose schema cli/README.md fixes.

#include <string>

#include "cli/cli_job.h"
#include "cli/json_writer.h"

namespace korvalix::cli {

inline constexpr int kSchemaVersion = 1;

std::string FitText(const Job& job);
// The degree advice of a job fitted with FitRequest::advise.
std::string AdviceText(const Job& job);
std::string CfText(const Job& job);
// "degree,CH0,CH1,..." then one row per degree 0..99.
std::string CfCsv(const Job& job);

// The members of a job's JSON object, written into an open object.
void WriteSourceJson(JsonWriter& json, const Job& job);  // file, model, table summary
void WriteChannelsJson(JsonWriter& json, const Job& job, bool withCf);
void WriteSetPointJson(JsonWriter& json, const Job& job);
void WriteWarningsJson(JsonWriter& json, const Job& job);
// A compensated channel's drift (data files) and suspect CF entries.
void WriteDriftJson(JsonWriter& json, const Job& job, int k);
// The degree advice's members: "temperatures", "coverage" and "channels"
// (per channel "cv_rms", "recommended_degree", "swings").
void WriteAdviceJson(JsonWriter& json, const Job& job);

// A whole document: {"schema": "korvalix-cli/<command>", "version": 1, ...}.
JsonWriter BeginDocument(const char* command);

}  // namespace korvalix::cli
