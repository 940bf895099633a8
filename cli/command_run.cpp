#include "cli/command_run.h"

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/help_texts.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string_view>

namespace korvalix::cli {

int PrintCommandHelp(const char* command)
{
    const std::string_view text = CommandHelp(command);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitOk;
}

QStringList ArgumentsAfterCommand(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 2; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int Guarded(const std::function<int()>& command)
{
    try {
        return command();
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

}  // namespace korvalix::cli
