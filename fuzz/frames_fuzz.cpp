// Reply frames are outside input: cut them out of arbitrary byte streams,
// arriving in arbitrary pieces, and check what the scanner hands back.

#include "link/frames/frames.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace korvalix;

namespace {

void require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the piece size, the rest is the stream.
    const std::size_t piece = std::size_t(data[0] % 16) + 1;
    const std::uint8_t* stream = data + 1;
    const std::size_t length = size - 1;

    FrameScanner scanner;
    std::size_t taken = 0;
    for (std::size_t pos = 0; pos < length; pos += piece) {
        scanner.feed({stream + pos, std::min(piece, length - pos)});
        while (auto frame = scanner.next()) {
            const std::uint8_t* h = frame->bytes.data();
            require(frame->bytes.size() >= kHeaderSize);
            require(CheckHeaderBytes(h));
            require(frame->bytes.size() == kHeaderSize + HeaderDataLength(h));
            require(HeaderDataLength(h) <= kMaxDataLength);
            require(frame->command == h[1] && frame->parameter == HeaderParameter(h));
            require(frame->dataCrcOk == (crc8Update(h, kHeaderSize, HeaderDataLength(h), kCrc8Table) == h[6]));
            taken += frame->bytes.size();
        }
    }
    require(taken + scanner.skippedBytes() + scanner.pendingBytes() == length);

    if (length >= kHeaderSize)
        (void)CheckHeaderBytes(stream);

    // Whatever the data, a built request checks out and matches FillTxBuf.
    ExchangeFields ex;
    const std::size_t n = std::min(length, kMaxDataLength);
    std::copy_n(stream, n, ex.TxFrame.begin() + kHeaderSize);
    FillTxBuf(ex, data[0], std::uint16_t(n * 31), std::uint16_t(n));
    require(CheckHeaderBytes(ex.TxBuffer.data()));
    const auto frame = BuildFrame(data[0], std::uint16_t(n * 31), {stream, n});
    require(std::equal(frame.begin(), frame.end(), ex.TxBuffer.begin()));
    return 0;
}
