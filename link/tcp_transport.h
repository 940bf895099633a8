#pragma once
// The line over a TCP conversation with a server (a sensor behind a
// serial-to-Ethernet converter, or the simulator).

#include "link/transport.h"

#include <QTcpSocket>

namespace korvalix {

class TcpTransport : public Transport {
    Q_OBJECT

public:
    explicit TcpTransport(QObject* parent = nullptr);
    ~TcpTransport() override;

    // Starts connecting; connected() or socketError() tells how it went.
    void connectToHost(const QString& host, quint16 port);
    // No conversation and no attempt under way.
    bool isIdle() const { return socket_.state() == QAbstractSocket::UnconnectedState; }
    // The address and port of the server the conversation is connected to
    // (after name resolution); a null address when there is none.
    QHostAddress peerAddress() const { return isOpen() ? socket_.peerAddress() : QHostAddress(); }
    quint16 peerPort() const { return isOpen() ? socket_.peerPort() : quint16(0); }

    bool isOpen() const override { return socket_.state() == QAbstractSocket::ConnectedState; }
    void write(const char* data, qint64 size) override;
    qint64 bytesAvailable() const override { return socket_.bytesAvailable(); }
    qint64 read(char* data, qint64 maxSize) override { return socket_.read(data, maxSize); }
    void clearForRequest() override { socket_.skip(socket_.bytesAvailable()); }
    // Left in the socket's one-frame buffer: see Transport.
    void unaskedInput() override {}
    void close() override;

signals:
    void connected();
    void socketError(QAbstractSocket::SocketError error);

private:
    QTcpSocket socket_;
    bool closing_ = false;  // our own close is under way
};

}  // namespace korvalix
