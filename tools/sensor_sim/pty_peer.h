#pragma once
// The master side of a pseudo-terminal. A slave descriptor stays open for the
// whole run, so the master never reads EIO when the program closes the port.

#include "tools/sensor_sim/peer.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>

#include <memory>

namespace sensor_sim {

class PtyPeer : public Peer {
public:
    PtyPeer(Sensor& sensor, bool flood);
    ~PtyPeer() override;

    // The slave's path, or an empty string with the reason on stderr.
    QString open();

protected:
    void send(const QByteArray& bytes) override;
    void closeConversation() override {}  // a serial line cannot be hung up from here

private:
    QString fail(const char* what);
    void readAll();
    void flushOut();

    bool flood_;
    int master_ = -1;
    int slave_ = -1;
    std::unique_ptr<QSocketNotifier> readNotifier_, writeNotifier_;
    QByteArray out_;
};

}  // namespace sensor_sim
