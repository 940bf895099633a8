#include "link/serial_transport.h"

#include "link/frames/frames.h"

#include <QTimer>

namespace korvalix {

SerialTransport::SerialTransport(QObject* parent) : Transport(parent)
{
    // The port keeps at most one frame beyond the reply being read; a device
    // that keeps sending is held back by the driver's queue.
    port_.setReadBufferSize(qint64(kFrameBufferSize));
    connect(&port_, &QSerialPort::readyRead, this, &Transport::bytesArrived);
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialTransport::onError);
}

SerialTransport::~SerialTransport()
{
    port_.disconnect(this);
    port_.close();
}

QSerialPort::SerialPortError SerialTransport::open(const QString& device, qint32 baudRate)
{
    close();
    device_ = device;
    baudRate_ = baudRate;
    port_.setPortName(device);
    // Line settings go in before open() so they are applied with it. No
    // DTR/RTS calls: a pseudo-terminal refuses them.
    port_.setBaudRate(baudRate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.clearError();
    if (!port_.open(QIODevice::ReadWrite))
        return port_.error();
    fault_ = 0;
    port_.clear();
    return QSerialPort::NoError;
}

QSerialPort::SerialPortError SerialTransport::reopen()
{
    if (!lostDevice())
        return isOpen() ? QSerialPort::NoError : QSerialPort::NotOpenError;
    const QSerialPort::SerialPortError result = open(device_, baudRate_);
    // A device that is not back yet may come back later.
    reopenable_ = result != QSerialPort::NoError;
    return result;
}

void SerialTransport::clearForRequest()
{
    fault_ = 0;
    if (!isOpen())
        return;
    port_.clear();  // stale input and unsent output
    port_.clearError();
    // Unasked input may have filled the port's buffer, which stops its
    // reading; a read of the now empty buffer starts it again (it takes nothing).
    char none = 0;
    port_.read(&none, 1);
}

void SerialTransport::close()
{
    reopenable_ = false;
    closePort();
}

void SerialTransport::closePort()
{
    lost_ = false;
    if (port_.isOpen())
        port_.close();
}

void SerialTransport::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
        return;
    fault_ = int(error);
    // A read that fails where the port said bytes were waiting means the
    // device hung up or went away. Left open, the port would be signalled
    // readable again at once, for ever: close it, but not from inside its
    // own notification.
    if ((error == QSerialPort::ReadError || error == QSerialPort::ResourceError) && port_.isOpen() && !lost_) {
        lost_ = true;
        reopenable_ = true;
        QTimer::singleShot(0, this, [this] {
            if (lost_)
                closePort();
        });
        emit lineLost();
    }
}

}  // namespace korvalix
