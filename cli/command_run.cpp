/*
 * Runs a command's body and turns its failure into an exit status and messages. Guarded calls the
 * body and catches CliError, std::bad_alloc and any other std::exception. Each one goes to Fail,
 * which prints a single "korvalix-cli: ..." line on standard error. When argv[2..] holds --json
 * before any "--" and nothing has reached standard output yet, Fail also writes a
 * "korvalix-cli/error" JSON document naming the command word (or null), the status and the
 * message. ArgumentsAfterCommand and PrintCommandHelp serve the command runners, and
 * KeepQtNotesOffStandardError installs a message handler that passes on only critical and fatal Qt
 * messages.
 */
#include "cli/command_run.h"

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/help_texts.h"
#include "cli/output.h"
#include "records/json_writer.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace korvalix::cli {

int PrintCommandHelp(const char* command)
{
    const std::string_view text = CommandHelp(command);
    // fwrite with the view's explicit size does not need a terminating null, so any string_view
    // from CommandHelp prints whole.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitOk;
}

QStringList ArgumentsAfterCommand(int argc, char** argv)
{
    QStringList arguments;
    // Starting at 2 skips argv[0], the program, and argv[1], the command word; each argument is
    // decoded with the locale's encoding.
    for (int i = 2; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

namespace {

// --json (or -json: single-dash words read as long options) before any "--".
bool AsksForJson(int argc, char** argv)
{
    for (int i = 2; i < argc; ++i) {
        // Words after "--" are positional, so "fit -- --json" does not count as a JSON request.
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--json") == 0 || std::strcmp(argv[i], "-json") == 0)
            return true;
    }
    return false;
}

int Fail(int argc, char** argv, bool known, int status, const std::string& message)
{
    std::fprintf(stderr, "korvalix-cli: %s\n", message.c_str());
    // Skipped once StandardOutputWritten reports output, so the error document is not appended
    // after a command's own output.
    if (AsksForJson(argc, argv) && !StandardOutputWritten()) {
        JsonWriter json;
        json.beginObject();
        json.key("schema").value("korvalix-cli/error");
        json.key("version").value(1);
        json.key("command");
        if (known)
            json.value(std::string(argv[1]));
        else
            json.null();
        json.key("status").value(status);
        json.key("error").value(message);
        const std::string text = json.endObject().text();
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    return status;
}

void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "korvalix-cli: Qt: %s\n", qPrintable(message));
}

}  // namespace

int Guarded(int argc, char** argv, bool known, const std::function<int()>& command)
{
    try {
        return command();
    } catch (const CliError& e) {
        return Fail(argc, argv, known, e.status(), e.what());
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, from which it derives; otherwise it would be reported as
        // an internal error.
        return Fail(argc, argv, known, kExitSoftware, "out of memory.");
    } catch (const std::exception& e) {
        return Fail(argc, argv, known, kExitSoftware, std::string("internal error: ") + e.what());
    }
}

void KeepQtNotesOffStandardError()
{
    qInstallMessageHandler(QtMessage);
}

}  // namespace korvalix::cli
