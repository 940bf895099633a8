#pragma once
// The link to one sensor for identify and upload: the target from the
// command line, the link opened with it, the firmware string and its model.
// Needs a QCoreApplication: every wait runs its event loop.

#include <memory>
#include <string>

#include "core/sensor_models.h"
#include "cli/command_line.h"
#include "link/sensor_link.h"

namespace korvalix::cli {

struct LinkTarget {
    ConnectionSettings settings;
    std::string described;                  // "127.0.0.1:10001", "/dev/pts/3 (COM303)"
    double replySeconds = kReplyTimeLimit;  // --reply-time: the time for each reply
};

// From --tcp or --serial [--baud] [--reply-time]; exactly one of --tcp and
// --serial. Throws usage faults.
LinkTarget ReadLinkTarget(const CommandLine& line);

struct SensorIdentity {
    std::string firmware;
    SensorModelCode model = 0;
};

// Text off the line as a terminal may show it: controls and bytes that are
// no UTF-8 escaped (core/printable_text.h).
std::string Printable(std::string_view text);

class SensorSession {
public:
    // Opens the link; throws CliError(kExitUnavailable) when it cannot.
    explicit SensorSession(const LinkTarget& target);
    ~SensorSession();

    // The firmware-string request and the model it names, as the GUI's
    // connection test maps it. Throws CliError(kExitUnavailable) on no valid
    // reply or a string that names no model.
    SensorIdentity identify();

    SensorLink& link() { return *link_; }
    // Why the last exchange failed, as a clause ("no valid reply within 3 s").
    std::string failureText() const;
    const std::string& described() const { return described_; }

private:
    std::unique_ptr<SensorLink> link_;
    std::string described_;
};

}  // namespace korvalix::cli
