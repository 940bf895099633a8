/*
 * Bridges one accepted TCP socket to the Peer base: incoming bytes go to received(), replies are
 * written and flushed, and the peer deletes itself on disconnect. With flood, floodChunk() is
 * written again whenever fewer bytes than one chunk wait to be sent.
 */
#include "tools/sensor_sim/tcp_peer.h"

#include <QTcpSocket>

namespace sensor_sim {

TcpPeer::TcpPeer(Sensor& sensor, QTcpSocket* socket, bool flood) : Peer(sensor), socket_(socket)
{
    // Parenting ties the socket's lifetime to this peer's deleteLater.
    socket_->setParent(this);
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        const QByteArray bytes = socket_->readAll();
        received(bytes.constData(), bytes.size());
    });
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    if (flood) {
        // Keep one chunk queued: as fast as the line takes it, never more in memory.
        const auto topUp = [this] {
            if (socket_->state() == QAbstractSocket::ConnectedState && socket_->bytesToWrite() < floodChunk().size())
                socket_->write(floodChunk());
        };
        connect(socket_, &QTcpSocket::bytesWritten, this, topUp);
        // This first write starts the bytesWritten chain that keeps the flood going.
        topUp();
    }
}

void TcpPeer::send(const QByteArray& bytes)
{
    socket_->write(bytes);
    socket_->flush();
}

void TcpPeer::closeConversation()
{
    socket_->disconnectFromHost();
}

}  // namespace sensor_sim
