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

    // The device went away since it was opened (an adapter unplugged), and the
    // port was closed for that, not by close().
    bool lostDevice() const { return reopenable_ && !isOpen(); }
    // Opens the lost device again with its former settings (an adapter
    // plugged in again comes back under the same name); NoError when open.
    QSerialPort::SerialPortError reopen();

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
    void closePort();

    QSerialPort port_;
    int fault_ = 0;            // last port error since clearForRequest()
    bool lost_ = false;        // the device went away; closed on the next pass of the event loop
    bool reopenable_ = false;  // lost, not closed by us: reopen() may bring it back
    QString device_;           // of the last successful open
    qint32 baudRate_ = 0;
};

}  // namespace korvalix
