// korvalix-cli: the compensation job without a screen. Picks the command,
// runs it, turns a failure into one line on standard error and its status.
// The program itself needs Qt Core alone; the commands that talk to a sensor,
// a database or draw are loaded from their modules when they run
// (command_modules.h).

#include "cli/cli_error.h"
#include "cli/command_modules.h"
#include "cli/command_run.h"
#include "cli/commands.h"
#include "cli/help_texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace korvalix::cli {

namespace {

struct Command {
    std::string_view name;
    Runner run;          // null: the command is in `module`
    const char* module;  // null: the command is in the program
};

constexpr Command kCommands[] = {
    {"fit", RunFit, nullptr},
    {"cf", RunCf, nullptr},
    {"equation", RunEquation, nullptr},
    {"identify", nullptr, "korvalix-cli-link"},
    {"upload", nullptr, "korvalix-cli-link"},
    {"batch", RunBatch, nullptr},
    {"journal", RunJournal, nullptr},
    {"report", nullptr, "korvalix-cli-draw"},
    {"fleet", nullptr, "korvalix-cli-plant"},
    {"advise", RunAdvise, nullptr},
    {"verify", RunVerify, nullptr},
};

int Print(std::string_view text, std::FILE* to)
{
    std::fwrite(text.data(), 1, text.size(), to);
    return kExitOk;
}

const Command* Find(std::string_view word)
{
    for (const Command& command : kCommands)
        if (command.name == word)
            return &command;
    return nullptr;
}

int Run(int argc, char** argv, const Command* command)
{
    if (argc < 2) {
        std::fputs("korvalix-cli: a command is missing (see korvalix-cli --help).\n", stderr);
        return kExitUsage;
    }
    const std::string_view word = argv[1];
    if (word == "--help" || word == "-h" || word == "help")
        return Print(ProgramHelp(), stdout);
    if (word == "--version" || word == "-V")
        return Print(ProgramVersion(), stdout);
    if (!command)
        throw CliError(kExitUsage, "unknown command \"" + std::string(word) + "\" (see korvalix-cli --help).");
    // journal push talks to the plant database: its module carries the client library.
    if (word == "journal" && argc > 2 && std::strcmp(argv[2], "push") == 0)
        return RunInModule("korvalix-cli-plant", argc, argv);
    // The commands here need no application object and start faster without one.
    if (!command->run)
        return RunInModule(command->module, argc, argv);
    return command->run(ArgumentsAfterCommand(argc, argv));
}

}  // namespace

}  // namespace korvalix::cli

int main(int argc, char** argv)
{
    using namespace korvalix::cli;
    KeepQtNotesOffStandardError();
    const Command* command = argc > 1 ? Find(argv[1]) : nullptr;
    const int status = Guarded(argc, argv, command != nullptr, [&] { return Run(argc, argv, command); });
#if defined(__SANITIZE_ADDRESS__)
    return status;  // the leak check runs at exit
#else
    // Output has been flushed and checked, files are closed; the kernel frees
    // the rest. The libraries' destructors (Qt Core, ICU, a module's) would
    // only spend time, about half a millisecond of a fit.
    std::fflush(nullptr);
    std::_Exit(status);
#endif
}
