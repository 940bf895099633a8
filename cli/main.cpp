// korvalix-cli: the compensation job without a screen. Picks the command,
// runs it, turns a failure into one line on standard error and its status.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/help_texts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>

namespace korvalix::cli {

int PrintCommandHelp(const char* command)
{
    const std::string_view text = CommandHelp(command);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitOk;
}

namespace {

using Runner = int (*)(const QStringList&);

struct Command {
    std::string_view name;
    Runner run;
    bool usesLink;  // needs an event loop for its waits
    bool draws;     // needs fonts and a painter: a GUI application, offscreen
};

constexpr Command kCommands[] = {
    {"fit", RunFit, false, false},          {"cf", RunCf, false, false},        {"equation", RunEquation, false, false},
    {"identify", RunIdentify, true, false}, {"upload", RunUpload, true, false}, {"batch", RunBatch, false, false},
    {"journal", RunJournal, false, false},  {"report", RunReport, false, true}, {"fleet", RunFleet, false, false},
    {"advise", RunAdvise, false, false},
};

int Print(std::string_view text, std::FILE* to)
{
    std::fwrite(text.data(), 1, text.size(), to);
    return kExitOk;
}

int Run(int argc, char** argv)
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

    for (const Command& command : kCommands) {
        if (command.name != word)
            continue;
        // The link's waits run Qt's event loop; the other commands need no
        // application object and start faster without one.
        std::unique_ptr<QCoreApplication> application;
        int appArgc = 1;
        if (command.draws) {
            // No display needed: the offscreen platform unless one is asked for.
            if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            application = std::make_unique<QGuiApplication>(appArgc, argv);
        } else if (command.usesLink) {
            application = std::make_unique<QCoreApplication>(appArgc, argv);
        }
        QStringList arguments;
        for (int i = 2; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return command.run(arguments);
    }
    std::fprintf(stderr, "korvalix-cli: unknown command \"%s\" (see korvalix-cli --help).\n", argv[1]);
    return kExitUsage;
}

}  // namespace

}  // namespace korvalix::cli

int main(int argc, char** argv)
{
    using namespace korvalix::cli;
    try {
        return Run(argc, argv);
    } catch (const CliError& e) {
        std::fprintf(stderr, "korvalix-cli: %s\n", e.what());
        return e.status();
    } catch (const std::bad_alloc&) {
        std::fputs("korvalix-cli: out of memory.\n", stderr);
        return kExitSoftware;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvalix-cli: internal error: %s\n", e.what());
        return kExitSoftware;
    }
}
