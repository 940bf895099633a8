/*
 * Keeps what the link writes in written_ and serves the far end's bytes from input_ through
 * readPos_; arrive and drop emit the signals the link waits on.
 */
#include "link/memory_transport.h"

#include <algorithm>
#include <cstring>

namespace korvalix {

void MemoryTransport::write(const char* data, qint64 size)
{
    written_.append(data, qsizetype(size));
    if (onWrite)
        onWrite();
}

qint64 MemoryTransport::read(char* data, qint64 maxSize)
{
    const qint64 n = std::min(maxSize, bytesAvailable());
    if (n <= 0)
        return 0;
    std::memcpy(data, input_.constData() + readPos_, std::size_t(n));
    readPos_ += qsizetype(n);
    // Resetting once input_ is fully read keeps it from growing over a long test.
    if (readPos_ == input_.size()) {
        input_.clear();
        readPos_ = 0;
    }
    return n;
}

void MemoryTransport::clearForRequest()
{
    input_.clear();
    readPos_ = 0;
}

void MemoryTransport::arrive(QByteArrayView bytes)
{
    input_.append(bytes);
    emit bytesArrived();
}

void MemoryTransport::drop()
{
    open_ = false;
    emit lineLost();
}

}  // namespace korvalix
