/*
 * Turns one --fault argument, either "name" or "name=value", into a Fault, and finds the
 * close-after limit among the parsed faults. A name the parser does not know, a missing or surplus
 * value, a value that is not a number, or a negative value all give no fault.
 */
#include "tools/sensor_sim/faults.h"

namespace sensor_sim {

std::optional<Fault> parseFault(const QString& text)
{
    const QString name = text.section(QLatin1Char('='), 0, 0);
    const QString arg = text.section(QLatin1Char('='), 1);
    bool ok = true;
    const int value = arg.isEmpty() ? 0 : arg.toInt(&ok);
    // Equality with an empty argument rejects both cases: "delay" has no value where one is
    // needed, and "pieces=3" has a value where none is taken.
    const bool needsValue = name == u"no-reply-to" || name == u"delay" || name == u"close-after";
    if (!ok || value < 0 || needsValue == arg.isEmpty())
        return std::nullopt;
    if (name == u"no-reply")
        return Fault{FaultKind::NoReply};
    if (name == u"no-reply-to")
        return value > 0 ? std::optional(Fault{FaultKind::NoReplyTo, value}) : std::nullopt;
    if (name == u"bad-header-crc")
        return Fault{FaultKind::BadHeaderCrc};
    if (name == u"command-zero")
        return Fault{FaultKind::CommandZero};
    if (name == u"bad-data-crc")
        return Fault{FaultKind::BadDataCrc};
    if (name == u"pieces")
        return Fault{FaultKind::Pieces};
    if (name == u"delay")
        return Fault{FaultKind::Delay, value};
    if (name == u"close-after")
        return Fault{FaultKind::CloseAfter, value};
    if (name == u"oversized-length")
        return Fault{FaultKind::Oversized};
    return std::nullopt;
}

int FaultOptions::closeAfter() const
{
    // When close-after is given more than once, the first one wins.
    for (const Fault& f : faults)
        if (f.kind == FaultKind::CloseAfter)
            return f.value;
    return -1;
}

}  // namespace sensor_sim
