#pragma once
// A failure that ends a command (or, in a batch, one file): the exit status
// and the one sentence that tells the user what went wrong and where.

#include <stdexcept>
#include <string>

#include "cli/exit_status.h"

namespace korvalix::cli {

class CliError : public std::runtime_error {
public:
    CliError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

}  // namespace korvalix::cli
