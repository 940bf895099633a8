#pragma once
// The line over a serial port (RS-232 adapter, USB serial device or a
// pseudo-terminal).

#include "link/transport.h"

#include <QSerialPort>

namespace korvalix {

class SerialTransport : public Transport {
    Q_OBJECT

public:
    explicit SerialTransport(QObject* parent = nullptr);
    ~SerialTransport() override;

    // Opens `device` at `baudRate`, 8 data bits, no parity, one stop bit, no
    // flow control; NoError when open, else why not.
    QSerialPort::SerialPortError open(const QString& device, qint32 baudRate);

    bool isOpen() const override { return port_.isOpen() && !lost_; }
    void write(const char* data, qint64 size) override { port_.write(data, size); }
    qint64 bytesAvailable() const override { return port_.bytesAvailable(); }
    qint64 read(char* data, qint64 maxSize) override { return port_.read(data, maxSize); }
    void clearForRequest() override;
    // Left in the port's one-frame buffer: see Transport.
    void unaskedInput() override {}
    void close() override;
    int fault() const override { return fault_; }

private:
    void onError(QSerialPort::SerialPortError error);

    QSerialPort port_;
    int fault_ = 0;      // last port error since clearForRequest()
    bool lost_ = false;  // the device went away; closed on the next pass of the event loop
};

}  // namespace korvalix
