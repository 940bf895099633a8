#pragma once
// Where a command's output goes: standard output, or a file replaced
// atomically (temporary file beside it, then renamed), never half written.

#include <string>
#include <string_view>

namespace korvalix {
class InputFiles;
}

namespace korvalix::cli {

// Empty path: standard output. Throws CliError(kExitCantCreate), also for a
// target that is no regular file or is one of `inputs` (left untouched).
void WriteOutput(const std::string& path, std::string_view text, const InputFiles* inputs = nullptr);

// Throws CliError(kExitCantCreate) when `path` must not be written (see
// WriteOutput), before any work goes into what it would receive.
void CheckOutputTarget(const std::string& path, const InputFiles* inputs);

// True once a command wrote its result to standard output: a failure after
// that (an upload that went wrong) has said so in that document already.
bool StandardOutputWritten();

}  // namespace korvalix::cli
