#pragma once
// The exchange tests' narrow look inside a SensorLink: the frame buffers, the
// raw exchange and its header wait, and the connection record to plant a
// value that a failed exchange must leave alone. Only tests and the reply
// fuzzer use it; the programs go through the link's public calls.

#include "link/sensor_link.h"

namespace korvalix {

struct SensorLinkProbe {
    static ExchangeFields& frames(SensorLink& link) { return link.ex_; }
    static LinkConnection& connection(SensorLink& link) { return link.conn_; }
    static int exchange(SensorLink& link, int frameLength) { return link.DataExchange(frameLength); }
    static int headerFrame(SensorLink& link) { return link.GetHeaderFrame(); }
    static int requestFirmware(SensorLink& link) { return link.RequestFirmwareString(); }
    static void showTimeout(SensorLink& link) { link.SetTimeout(); }
};

}  // namespace korvalix
