#pragma once
// The ways the simulator can misbehave on purpose (--fault, --fault-on).

#include <QString>

#include <optional>
#include <vector>

namespace sensor_sim {

enum class FaultKind {
    NoReply,
    NoReplyTo,
    BadHeaderCrc,
    CommandZero,
    BadDataCrc,
    Pieces,
    Delay,
    CloseAfter,
    Oversized
};

struct Fault {
    FaultKind kind;
    int value = 0;
};

// "no-reply", "delay=MS", ...; nothing for a name it does not know, a missing
// or surplus value, or a negative one.
std::optional<Fault> parseFault(const QString& text);

struct FaultOptions {
    std::vector<Fault> faults;
    int faultOn = 0;  // 0: every request; N: the Nth request only (close-after aside)

    // True when the faults apply to request `number` (counted from 1).
    bool appliesTo(int number) const { return faultOn == 0 || faultOn == number; }
    // Replies a connection may send before it is closed; -1 for no limit.
    int closeAfter() const;
};

}  // namespace sensor_sim
