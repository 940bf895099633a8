#pragma once
// One byte line to the sensor, whatever carries it: a serial port, a TCP
// conversation, or memory in tests and fuzzing. The exchange logic of
// SensorLink talks to this interface only.
//
// How a line is opened depends on what carries it (a device and a baud rate,
// a host and a port), so opening belongs to each implementation; everything
// an exchange needs afterwards is here.

#include <QObject>

namespace korvalix {

class Transport : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Able to carry a request now.
    virtual bool isOpen() const = 0;
    // Sends the bytes; a lost request shows as a missing reply.
    virtual void write(const char* data, qint64 size) = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual qint64 read(char* data, qint64 maxSize) = 0;
    // Before a request: drops stale input and, where the line queues output,
    // what is still unsent, and forgets earlier faults.
    virtual void clearForRequest() = 0;
    // Our own close: never reported as a lost line.
    virtual void close() = 0;

    // A fault of the line seen since clearForRequest(); 0 when none. Lines
    // whose faults all end in lineLost() always report 0.
    virtual int fault() const { return 0; }

    // Reads and throws away whatever has arrived.
    void discardInput();

    // Bytes arrived while no exchange waits for them. This line keeps nothing
    // for long: they are thrown away. A line that buffers at most one frame
    // leaves them there instead (clearForRequest drops them before the next
    // request): with its buffer full it stops reading, so a sender that never
    // stops is held back by the line's own flow control instead of waking the
    // program for every frame's worth of bytes.
    virtual void unaskedInput() { discardInput(); }

signals:
    void bytesArrived();
    // The far end went away (server closed, device gone); not sent for close().
    void lineLost();
};

}  // namespace korvalix
