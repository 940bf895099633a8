/*
 * Sends a command's result either to standard output or through WriteFileAtomically to a file, and
 * turns each failure into a CliError carrying an exit status. A file-local flag records whether
 * any non-empty text reached standard output, and StandardOutputWritten reports it to later
 * failure handling. CheckOutputTarget lets a command refuse a bad target before it does any work.
 */
#include "cli/output.h"

#include "cli/cli_error.h"
#include "core/printable_text.h"
#include "storage/safe_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korvalix::cli {

namespace {
bool standardOutputWritten = false;
}

bool StandardOutputWritten()
{
    return standardOutputWritten;
}

void WriteOutput(const std::string& path, std::string_view text, const InputFiles* inputs)
{
    if (path.empty()) {
        // The flag is only ever set, never cleared, so a later empty write cannot hide an earlier
        // one.
        standardOutputWritten = standardOutputWritten || !text.empty();
        // fwrite must not get the null pointer of an empty view.
        if ((!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) ||
            std::fflush(stdout) != 0)
            throw CliError(kExitCantCreate, std::string("standard output: ") + std::strerror(errno) + ".");
        return;
    }
    // ExitStatusFor picks the status from the kind of failure; the reason is added in parentheses
    // only when the write gave one.
    if (const Status written = WriteFileAtomically(path, text, inputs); !written)
        throw CliError(
            ExitStatusFor(written.failure()),
            path + ": cannot be written" + (written.reason().empty() ? "." : " (" + written.reason() + ")."));
}

void CheckOutputTarget(const std::string& path, const InputFiles* inputs)
{
    const std::string problem = OutputTargetProblem(path, inputs);
    if (!problem.empty())
        throw CliError(kExitCantCreate, path + ": cannot be written (" + problem + ").");
}

std::string Printable(std::string_view text)
{
    return EscapedForDisplay(text);
}

}  // namespace korvalix::cli
