#pragma once
// The --help texts: the program's (which the man page is made from) and each
// command's, each with an example and the exit statuses.

#include <string_view>

namespace korvalix::cli {

std::string_view ProgramHelp();
std::string_view ProgramVersion();
// Empty for an unknown command.
std::string_view CommandHelp(std::string_view command);

}  // namespace korvalix::cli
