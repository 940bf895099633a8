#pragma once
// Where a command's output goes: standard output, or a file replaced
// atomically (temporary file beside it, then renamed), never half written.

#include <string>
#include <string_view>

namespace korvalix::cli {

// Empty path: standard output. Throws CliError(kExitCantCreate).
void WriteOutput(const std::string& path, std::string_view text);

// True once a command wrote its result to standard output: a failure after
// that (an upload that went wrong) has said so in that document already.
bool StandardOutputWritten();

}  // namespace korvalix::cli
