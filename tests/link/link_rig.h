/*
 * Test rig pairing a simulator with a link. Its open() starts the simulator on one transport,
 * configures the link from it and reports the first stage that failed as an AssertionResult.
 */
#pragma once
// A SensorLink wired to a running simulator, counting TIMEOUT displays.

#include "link/sensor_link.h"
#include "tests/link/sim_process.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace korvalix::test {

enum class Transport { Tcp, Pty };

inline const char* transportName(Transport t)
{
    return t == Transport::Tcp ? "Tcp" : "Pty";
}
inline void PrintTo(Transport t, std::ostream* os)
{
    *os << transportName(t);
}

struct LinkRig {
    SimProcess sim;
    SensorLink link;
    int displays = 0;

    LinkRig()
    {
        link.timeoutDisplay = [this] { ++displays; };
    }

    // Starts the simulator with `args` and opens the link to it.
    ::testing::AssertionResult open(Transport transport, const QStringList& args = {})
    {
        const bool tcp = transport == Transport::Tcp;
        if (!sim.start(args, tcp, !tcp))
            return ::testing::AssertionFailure() << sim.error().toStdString();
        link.configure(sim.linkSettings(tcp));
        const Status opened = link.open();
        // The TCP connect flag is checked before the open status, so a failed connect is reported
        // as such. A failed pseudo-terminal open reports the device path.
        if (tcp && link.connection().TcpConnected != 1)
            return ::testing::AssertionFailure() << "connect: " << opened.reason();
        if (!opened)
            return ::testing::AssertionFailure() << "open " << sim.ptyPath().toStdString() << ": " << opened.reason();
        // A TIMEOUT display during opening counts as a failure even when the open itself
        // succeeded.
        if (displays != 0)
            return ::testing::AssertionFailure() << "TIMEOUT display while opening";
        return ::testing::AssertionSuccess();
    }
};

}  // namespace korvalix::test
