#pragma once
// A conversation over one accepted TCP connection; it deletes itself when the
// connection ends.

#include "tools/sensor_sim/peer.h"

class QTcpSocket;

namespace sensor_sim {

class TcpPeer : public Peer {
public:
    // Takes `socket` over; with `flood`, keeps the line busy besides the replies.
    TcpPeer(Sensor& sensor, QTcpSocket* socket, bool flood);

protected:
    void send(const QByteArray& bytes) override;
    void closeConversation() override;

private:
    QTcpSocket* socket_;
};

}  // namespace sensor_sim
