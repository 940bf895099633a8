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
        if (tcp) {
            link.settings.ComProtocol = kProtocolTcp;
            link.settings.ServerAddress = "127.0.0.1";
            link.settings.PortNumberText = std::to_string(sim.tcpPort());
            link.InitTCP_IP();
            if (link.conn.TcpConnected != 1)
                return ::testing::AssertionFailure() << "connect: " << link.conn.LastErrorText;
        } else {
            link.settings.ComProtocol = kProtocolRs232;
            link.settings.ComPort = std::uint16_t(sim.comPort());
            link.InitRS232();
            if (link.conn.OpenResult < 0)
                return ::testing::AssertionFailure()
                       << "open " << sim.ptyPath().toStdString() << ": " << link.conn.LastErrorText;
        }
        if (displays != 0)
            return ::testing::AssertionFailure() << "TIMEOUT display while opening";
        return ::testing::AssertionSuccess();
    }
};

}  // namespace korvalix::test
