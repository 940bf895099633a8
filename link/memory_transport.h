#pragma once
// A line held in memory, for tests and fuzzing: what the link writes is kept,
// and the far end's bytes are handed in by the caller, so the real exchange
// code (header wait, data wait, CRC checks) runs without a device.

#include "link/transport.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace korvalix {

class MemoryTransport : public Transport {
    Q_OBJECT

public:
    using Transport::Transport;

    bool isOpen() const override { return open_; }
    void write(const char* data, qint64 size) override;
    qint64 bytesAvailable() const override { return input_.size() - readPos_; }
    qint64 read(char* data, qint64 maxSize) override;
    void clearForRequest() override;
    void close() override { open_ = false; }

    // The far end: bytes arriving now, the line dropping now, the line back.
    void arrive(QByteArrayView bytes);
    void drop();
    void reopen() { open_ = true; }

    // Every byte the link wrote since the last takeWritten().
    QByteArray takeWritten() { return std::exchange(written_, {}); }
    // Called after each write: where a test answers the request.
    std::function<void()> onWrite;

private:
    QByteArray input_;
    qsizetype readPos_ = 0;
    QByteArray written_;
    bool open_ = true;
};

}  // namespace korvalix
