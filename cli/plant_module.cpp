// korvalix-cli-plant: the commands that read or fill the plant database
// (the PostgreSQL client library) and the fleet page's drawing.

#include "cli/cli_error.h"
#include "cli/command_modules.h"
#include "cli/command_run.h"
#include "cli/commands.h"

#include <string_view>

extern "C" __attribute__((visibility("default"))) int KORVALIX_CLI_MODULE_ENTRY(int argc, char** argv)
{
    using namespace korvalix::cli;
    return Guarded(argc, argv, true, [&] {
        const std::string_view command = argv[1];
        if (command == "fleet")
            return RunFleet(ArgumentsAfterCommand(argc, argv));
        if (command == "journal")  // journal push
            return RunJournalPush(ArgumentsAfterCommand(argc, argv).mid(1));
        throw CliError(kExitSoftware, "korvalix-cli-plant does not run " + std::string(command) + ".");
    });
}
