#pragma once
// The summary CSV of a batch: one row per input file, in the order given.
// Its columns are fixed (cli/README.md): six channel groups whatever the model,
// so that summaries of different models line up.

#include <string>
#include <vector>

#include "cli/cli_job.h"

namespace korvalix::cli {

struct BatchItem {
    std::string input;
    std::string stem;  // output names: DIR/<stem>.equ, DIR/<stem>_cf.csv
    bool done = false;
    bool outputFailed = false;  // its output files could not be written (a full disk)
    std::string error;          // why it failed, naming the input file
    std::string unitSerial;     // the unit the file is of (--unit); empty: not given
    Job job;
};

std::string BatchSummaryCsv(const std::vector<BatchItem>& items);

}  // namespace korvalix::cli
