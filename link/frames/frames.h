#pragma once
// Request/reply frames of the sensor link: an 8-byte header (0x55, command,
// parameter, data length, data CRC, header CRC; multi-byte fields low byte
// first) followed by the data. Plain C++, no Qt: the simulator, the fuzzer and
// the transport all build on it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvalix {

extern const std::array<std::uint8_t, 256> kCrc8Table;

inline constexpr std::uint8_t kCrc8Start = 0xAA;
inline constexpr std::uint8_t kFrameStart = 0x55;
inline constexpr std::size_t kHeaderSize = 8, kFrameBufferSize = 2048, kMaxDataLength = 2040;

// Commands the program issues.
inline constexpr std::uint8_t kCmdFirmwareString = 7;
inline constexpr std::uint8_t kCmdParameter = 180;
inline constexpr std::uint8_t kCmdTableWrite = 182;

// CRC-8 over `count` bytes from `offset`, start value 0xAA, no final inversion.
std::uint8_t crc8Update(const std::uint8_t* buffer, std::size_t offset, std::size_t count,
                        const std::array<std::uint8_t, 256>& table);

// The exchange fields of the link state.
struct ExchangeFields {
    std::array<std::uint8_t, kFrameBufferSize> TxFrame{}, TxBuffer{}, RxBuffer{};
    std::int32_t RxCount = 0, ComStatus = 0;
    double ExchangeStart = 0;
    std::uint8_t RxCommand = 0;
    std::uint16_t RxDataLength = 0;
    std::uint8_t RxDataCrc = 0;
};

// Completes the header of TxFrame around the `dataLength` bytes already in its
// data area and copies header and data to TxBuffer. A length beyond the data
// area is cut to kMaxDataLength so the copy stays inside both buffers.
void FillTxBuf(ExchangeFields& ex, std::uint8_t command, std::uint16_t parameter, std::uint16_t dataLength);

// Start byte 0x55 and byte 7 equal to the CRC over bytes 0..6.
bool CheckHeaderBytes(const std::uint8_t* header8);

// Little-endian field readers of a header.
inline std::uint16_t HeaderParameter(const std::uint8_t* h)
{
    return std::uint16_t(h[2] | h[3] << 8);
}
inline std::uint16_t HeaderDataLength(const std::uint8_t* h)
{
    return std::uint16_t(h[4] | h[5] << 8);
}

// A complete frame: header and data, data CRC filled in.
std::vector<std::uint8_t> BuildFrame(std::uint8_t command, std::uint16_t parameter, std::span<const std::uint8_t> data);

// One frame taken from a byte stream.
struct ScannedFrame {
    std::uint8_t command = 0;
    std::uint16_t parameter = 0;
    std::vector<std::uint8_t> bytes;  // header followed by the data, as received
    bool dataCrcOk = false;
};

// Cuts frames out of a byte stream that may arrive in pieces and may carry
// garbage: anything that does not start a valid header is skipped up to the
// next 0x55. A header announcing more than `maxDataLength` bytes is treated as
// garbage, so a lying length cannot make the scanner hoard memory.
class FrameScanner {
public:
    explicit FrameScanner(std::size_t maxDataLength = kMaxDataLength) : maxData_(maxDataLength) {}
    void feed(std::span<const std::uint8_t> bytes);
    std::optional<ScannedFrame> next();
    std::size_t skippedBytes() const { return skipped_; }
    std::size_t pendingBytes() const { return buf_.size() - pos_; }

private:
    std::vector<std::uint8_t> buf_;
    std::size_t pos_ = 0;  // bytes before pos_ are consumed
    std::size_t maxData_;
    std::size_t skipped_ = 0;
};

}  // namespace korvalix
