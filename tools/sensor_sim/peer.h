#pragma once
// One conversation with the program, whatever the line: request frames in
// (in any pieces), replies out as the sensor planned them, and the connection
// closed after as many replies as --fault close-after allows.

#include "link/frames/frames.h"
#include "tools/sensor_sim/sensor.h"

#include <QByteArray>
#include <QObject>

namespace sensor_sim {

class Peer : public QObject {
public:
    explicit Peer(Sensor& sensor);

protected:
    virtual void send(const QByteArray& bytes) = 0;
    virtual void closeConversation() = 0;

    // Bytes as the line delivered them.
    void received(const char* bytes, qsizetype n);

private:
    void deliver(const ReplyPlan& plan);

    Sensor& sensor_;
    korvalix::FrameScanner scanner_;
    int closeAfter_;
    int replies_ = 0;
    bool closing_ = false;
};

// What --flood sends, one chunk at a time: 00 01 .. FF over and over, which
// never forms a frame.
const QByteArray& floodChunk();

}  // namespace sensor_sim
