#include "link/tcp_transport.h"

#include "link/frames/frames.h"

namespace korvalix {

TcpTransport::TcpTransport(QObject* parent) : Transport(parent)
{
    // What the socket holds beyond the reply being read is bounded by one
    // frame: a server that keeps sending meets TCP's flow control instead of
    // filling our memory.
    socket_.setReadBufferSize(qint64(kFrameBufferSize));
    connect(&socket_, &QTcpSocket::readyRead, this, &Transport::bytesArrived);
    connect(&socket_, &QTcpSocket::connected, this, &TcpTransport::connected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &TcpTransport::socketError);
    connect(&socket_, &QTcpSocket::disconnected, this, [this] {
        if (!closing_)
            emit lineLost();
    });
}

TcpTransport::~TcpTransport()
{
    socket_.disconnect(this);
    socket_.abort();
}

void TcpTransport::connectToHost(const QString& host, quint16 port)
{
    socket_.connectToHost(host, port);
}

void TcpTransport::write(const char* data, qint64 size)
{
    socket_.write(data, size);
    socket_.flush();
}

void TcpTransport::close()
{
    const bool wasClosing = closing_;
    closing_ = true;
    socket_.abort();
    closing_ = wasClosing;
}

}  // namespace korvalix
