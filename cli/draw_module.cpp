// korvalix-cli-draw: the commands that draw (fonts and a painter), with a GUI
// application on Qt's offscreen platform unless QT_QPA_PLATFORM names one:
// no display needed.

#include "cli/cli_error.h"
#include "cli/command_modules.h"
#include "cli/command_run.h"
#include "cli/commands.h"

#include <QGuiApplication>

#include <string_view>

extern "C" __attribute__((visibility("default"))) int KORVALIX_CLI_MODULE_ENTRY(int argc, char** argv)
{
    using namespace korvalix::cli;
    return Guarded(argc, argv, true, [&] {
        const std::string_view command = argv[1];
        if (command != "report")
            throw CliError(kExitSoftware, "korvalix-cli-draw does not run " + std::string(command) + ".");
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        int appArgc = 1;
        QGuiApplication application(appArgc, argv);
        return RunReport(ArgumentsAfterCommand(argc, argv));
    });
}
