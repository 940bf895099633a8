#pragma once
// Exit statuses of korvalix-cli, after the BSD sysexits convention so that a
// script can tell a bad command line from a bad file from a sensor problem.

#include "core/status.h"

namespace korvalix::cli {

enum ExitStatus : int {
    kExitOk = 0,
    kExitUsage = 64,         // EX_USAGE: unknown option, missing or malformed argument
    kExitDataError = 65,     // EX_DATAERR: unreadable content, model mismatch; batch: a file failed
    kExitNoInput = 66,       // EX_NOINPUT: an input file is missing or cannot be read
    kExitUnavailable = 69,   // EX_UNAVAILABLE: no link, or the sensor was not identified
    kExitSoftware = 70,      // EX_SOFTWARE: an internal error
    kExitCantCreate = 73,    // EX_CANTCREAT: an output file or folder cannot be written
    kExitIoError = 74,       // EX_IOERR: upload: tables written, but their outcome record not stored
    kExitSuspectTable = 77,  // EX_NOPERM: upload refused, suspect CF entries and no --force
    kExitParamFailed = 75,   // EX_TEMPFAIL: upload parameter request failed, nothing written
    kExitTableFailed = 76,   // EX_PROTOCOL: upload table write failed, some tables written
};

// The exit status of a core operation that was not done, by what kind of
// failure it was: the one place where the cores' failures become statuses.
constexpr int ExitStatusFor(Failure kind)
{
    switch (kind) {
        case Failure::None:
            return kExitOk;
        case Failure::NoInput:
            return kExitNoInput;
        case Failure::BadData:
            return kExitDataError;
        case Failure::CannotWrite:
            return kExitCantCreate;
        case Failure::LinkFailed:
        case Failure::Unavailable:
            return kExitUnavailable;
        case Failure::Busy:
            return kExitParamFailed;  // nothing was done; try again when the other holder is done
    }
    return kExitSoftware;
}

}  // namespace korvalix::cli
