#pragma once
// The sensor's side of the protocol: what it answers to each request, with
// the faults it was asked to show, and the RX log of every request.

#include "link/frames/frames.h"
#include "tools/sensor_sim/faults.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

class QFile;

namespace sensor_sim {

// How one request is answered.
struct ReplyPlan {
    QByteArray bytes;  // empty: no reply
    int delayMs = 0;
    bool pieces = false;
};

class Sensor {
public:
    // `log` (may be null) receives the RX lines besides stdout; not owned.
    Sensor(QByteArray firmware, FaultOptions faults, QFile* log);

    const FaultOptions& faults() const { return faults_; }

    // Counts and logs the request, then plans its reply.
    ReplyPlan answer(const korvalix::ScannedFrame& request);

private:
    void logRequest(const std::vector<std::uint8_t>& bytes);

    QByteArray firmware_;
    FaultOptions faults_;
    QFile* log_;
    int requests_ = 0;
};

}  // namespace sensor_sim
