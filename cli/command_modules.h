#pragma once
// The commands that need more than Qt Core live in modules (shared libraries)
// that korvalix-cli loads when one of them runs, so that --version and the
// file commands start with Qt Core alone:
//   korvalix-cli-link.so  identify, upload (Qt Network and SerialPort)
//   korvalix-cli-draw.so  report (Qt Gui, offscreen)
// Beside korvalix-cli in the build tree, in <libdir>/korvalix once installed.

namespace korvalix::cli {

// Every module exports this function: it runs `argv[1]`, one of its
// commands, with the application object that command needs, and returns the
// exit status (failures already told on standard error).
#define KORVALIX_CLI_MODULE_ENTRY korvalix_cli_run_command
using ModuleEntry = int (*)(int argc, char** argv);

// Loads `module` ("korvalix-cli-draw") and runs the command in it. A module
// that cannot be loaded is an internal error (a damaged installation).
int RunInModule(const char* module, int argc, char** argv);

}  // namespace korvalix::cli
