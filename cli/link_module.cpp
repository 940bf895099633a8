// korvalix-cli-link: the commands that talk to a sensor. Every wait for the
// sensor runs Qt's event loop, so they run with a QCoreApplication.

#include "cli/cli_error.h"
#include "cli/command_modules.h"
#include "cli/command_run.h"
#include "cli/commands.h"

#include <QCoreApplication>

#include <string_view>

extern "C" __attribute__((visibility("default"))) int KORVALIX_CLI_MODULE_ENTRY(int argc, char** argv)
{
    using namespace korvalix::cli;
    return Guarded(argc, argv, true, [&] {
        const std::string_view command = argv[1];
        const Runner run = command == "identify" ? RunIdentify : command == "upload" ? RunUpload : nullptr;
        if (!run)
            throw CliError(kExitSoftware, "korvalix-cli-link does not run " + std::string(command) + ".");
        int appArgc = 1;
        QCoreApplication application(appArgc, argv);
        return run(ArgumentsAfterCommand(argc, argv));
    });
}
