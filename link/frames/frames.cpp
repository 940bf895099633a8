/*
 * Builds and parses the sensor link's frames. writeHeader lays out the 8-byte header with its two
 * CRC-8 sums, and FillTxBuf and BuildFrame put that header in front of the data. FillTxBuf expects
 * the data to be in TxFrame at offset kHeaderSize already. FrameScanner keeps one buffer and a
 * consumed position: feed appends bytes, and next skips to a start byte, checks the header and
 * length, and returns a frame only once all its data is in.
 */
#include "link/frames/frames.h"

#include <algorithm>

namespace korvalix {

namespace {

void writeHeader(std::uint8_t* h, std::uint8_t command, std::uint16_t parameter, std::uint16_t dataLength,
                 std::uint8_t dataCrc)
{
    h[0] = kFrameStart;
    h[1] = command;
    // Low byte first: parameter 0x1234 gives h[2] = 0x34 and h[3] = 0x12.
    h[2] = std::uint8_t(parameter & 0xFF);
    h[3] = std::uint8_t(parameter >> 8);
    h[4] = std::uint8_t(dataLength & 0xFF);
    h[5] = std::uint8_t(dataLength >> 8);
    h[6] = dataCrc;
    // The header CRC is written last because it also covers the data CRC in byte 6.
    h[7] = crc8Update(h, 0, 7, kCrc8Table);  // header CRC covers bytes 0..6
}

}  // namespace

void FillTxBuf(ExchangeFields& ex, std::uint8_t command, std::uint16_t parameter, std::uint16_t dataLength)
{
    // Cuts oversized lengths: dataLength 3000 becomes 2040, and the header then announces 2040.
    const std::size_t n = std::min<std::size_t>(dataLength, kMaxDataLength);
    // The data CRC covers only the data area, so it can be taken before the header bytes exist.
    const std::uint8_t dataCrc = crc8Update(ex.TxFrame.data(), kHeaderSize, n, kCrc8Table);
    writeHeader(ex.TxFrame.data(), command, parameter, std::uint16_t(n), dataCrc);
    // Only header plus n bytes are copied; the rest of TxBuffer keeps its old contents.
    std::copy_n(ex.TxFrame.begin(), kHeaderSize + n, ex.TxBuffer.begin());
}

bool CheckHeaderBytes(const std::uint8_t* header8)
{
    // The announced data length is not checked here; the callers judge it.
    return header8[0] == kFrameStart && crc8Update(header8, 0, 7, kCrc8Table) == header8[7];
}

std::vector<std::uint8_t> BuildFrame(std::uint8_t command, std::uint16_t parameter, std::span<const std::uint8_t> data)
{
    // The header's length field has 16 bits, so longer data loses its tail; kMaxDataLength does
    // not apply here.
    const std::size_t n = std::min<std::size_t>(data.size(), 0xFFFF);
    std::vector<std::uint8_t> frame(kHeaderSize + n);
    std::copy_n(data.begin(), n, frame.begin() + kHeaderSize);
    writeHeader(frame.data(), command, parameter, std::uint16_t(n),
                crc8Update(frame.data(), kHeaderSize, n, kCrc8Table));
    return frame;
}

void FrameScanner::feed(std::span<const std::uint8_t> bytes)
{
    // Drop what is consumed before growing, so the buffer stays the size of
    // one frame plus what is in flight.
    if (pos_ > 0) {
        // Compaction happens here and not in next, so h in next always points into an unchanged
        // buffer.
        buf_.erase(buf_.begin(), buf_.begin() + std::ptrdiff_t(pos_));
        pos_ = 0;
    }
    buf_.insert(buf_.end(), bytes.begin(), bytes.end());
}

std::optional<ScannedFrame> FrameScanner::next()
{
    for (;;) {
        // With no start byte, start is end and every remaining byte counts as garbage.
        const auto start = std::find(buf_.begin() + std::ptrdiff_t(pos_), buf_.end(), kFrameStart);
        // With pos_ 3 and a start byte at index 7, 4 bytes are skipped.
        const auto garbage = std::size_t(start - buf_.begin()) - pos_;
        skipped_ += garbage;
        pos_ += garbage;
        // Fewer than 8 bytes from the start byte: wait for more, leaving the start byte
        // unconsumed.
        if (buf_.size() - pos_ < kHeaderSize)
            return std::nullopt;
        const std::uint8_t* h = buf_.data() + pos_;
        const std::size_t dataLength = HeaderDataLength(h);
        if (!CheckHeaderBytes(h) || dataLength > maxData_) {
            // Not a header after all: resynchronise on the next 0x55.
            ++pos_;
            ++skipped_;
            continue;
        }
        // The header is valid but the data is incomplete; nothing is consumed, so the next call
        // checks the same header again.
        if (buf_.size() - pos_ < kHeaderSize + dataLength)
            return std::nullopt;
        ScannedFrame f;
        f.command = h[1];
        f.parameter = HeaderParameter(h);
        f.bytes.assign(h, h + kHeaderSize + dataLength);
        // A data CRC mismatch still returns and consumes the frame, with dataCrcOk false; the
        // scanner does not resynchronise inside its data.
        f.dataCrcOk = crc8Update(h, kHeaderSize, dataLength, kCrc8Table) == h[6];
        pos_ += kHeaderSize + dataLength;
        return f;
    }
}

}  // namespace korvalix
