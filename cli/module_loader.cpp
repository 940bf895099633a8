// Loading a command module: found beside the program (the build tree), else
// in the installed module folder relative to it, so a moved prefix still works.

#include "cli/cli_error.h"
#include "cli/command_modules.h"
#include "core/program_files.h"

#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace korvalix::cli {

#define KORVALIX_STRINGIFY2(x) #x
#define KORVALIX_STRINGIFY(x) KORVALIX_STRINGIFY2(x)

int RunInModule(const char* module, int argc, char** argv)
{
    const std::string folder = RunningProgramFolder();
    const std::string file = std::string(module) + ".so";
    void* handle = nullptr;
    std::string why;
    for (const std::string& path : {folder + "/" + file, folder + "/" KORVALIX_CLI_MODULE_RELDIR "/" + file}) {
        if (::access(path.c_str(), F_OK) != 0)
            continue;
        // Never closed: the command's objects live until the process ends.
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle)
            break;
        const char* error = ::dlerror();
        why = error ? error : path;
    }
    if (!handle)
        throw CliError(kExitSoftware, std::string("the ") + argv[1] + " command cannot be loaded (" +
                                          (why.empty() ? file + " not found beside the program or in " + folder +
                                                             "/" KORVALIX_CLI_MODULE_RELDIR
                                                       : why) +
                                          ").");
    const auto entry = reinterpret_cast<ModuleEntry>(::dlsym(handle, KORVALIX_STRINGIFY(KORVALIX_CLI_MODULE_ENTRY)));
    if (!entry)
        throw CliError(kExitSoftware, file + " holds no commands.");
    return entry(argc, argv);
}

}  // namespace korvalix::cli
