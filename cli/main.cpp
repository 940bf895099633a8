// korvalix-cli: the compensation job without a screen. Picks the command,
// runs it, turns a failure into one line on standard error and its status.

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/help_texts.h"
#include "cli/output.h"
#include "records/json_writer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>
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

// Qt's notes about its platform ("XDG_RUNTIME_DIR not set", font and
// plugin remarks) are not the tool's to print: a script reads standard error
// for the tool's own one line. Only what Qt calls critical or fatal is shown.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "korvalix-cli: Qt: %s\n", qPrintable(message));
}

// What main() needs to turn a failure into its JSON document.
struct Invocation {
    std::string command;  // empty until a command is recognised
    bool json = false;
};

Invocation invocation;

// --json (or -json: single-dash words read as long options) before any "--".
bool AsksForJson(int argc, char** argv)
{
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--json") == 0 || std::strcmp(argv[i], "-json") == 0)
            return true;
    }
    return false;
}

int Run(int argc, char** argv)
{
    qInstallMessageHandler(QtMessage);
    if (argc < 2) {
        std::fputs("korvalix-cli: a command is missing (see korvalix-cli --help).\n", stderr);
        return kExitUsage;
    }
    const std::string_view word = argv[1];
    if (word == "--help" || word == "-h" || word == "help")
        return Print(ProgramHelp(), stdout);
    if (word == "--version" || word == "-V")
        return Print(ProgramVersion(), stdout);

    invocation.json = AsksForJson(argc, argv);
    for (const Command& command : kCommands) {
        if (command.name != word)
            continue;
        invocation.command = command.name;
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
    throw CliError(kExitUsage, "unknown command \"" + std::string(word) + "\" (see korvalix-cli --help).");
}

}  // namespace

// The one line on standard error, and with --json the same failure as a
// document on standard output, unless the command's own document (an upload
// that failed) already carries it.
int Fail(int status, const std::string& message)
{
    std::fprintf(stderr, "korvalix-cli: %s\n", message.c_str());
    if (invocation.json && !StandardOutputWritten()) {
        JsonWriter json;
        json.beginObject();
        json.key("schema").value("korvalix-cli/error");
        json.key("version").value(1);
        json.key("command");
        if (invocation.command.empty())
            json.null();
        else
            json.value(invocation.command);
        json.key("status").value(status);
        json.key("error").value(message);
        const std::string text = json.endObject().text();
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    return status;
}

}  // namespace korvalix::cli

int main(int argc, char** argv)
{
    using namespace korvalix::cli;
    try {
        return Run(argc, argv);
    } catch (const CliError& e) {
        return Fail(e.status(), e.what());
    } catch (const std::bad_alloc&) {
        return Fail(kExitSoftware, "out of memory.");
    } catch (const std::exception& e) {
        return Fail(kExitSoftware, std::string("internal error: ") + e.what());
    }
}
