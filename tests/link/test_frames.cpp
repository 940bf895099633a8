/*
 * Checks the frame layer: the table-driven CRC-8, the 8-byte header FillTxBuf writes into
 * ExchangeFields, header validation, BuildFrame, and FrameScanner. FrameScanner is fed a byte
 * stream in pieces and hands out whole frames through next(). The expected bytes give a header as
 * 0x55, the command, the parameter and data length (each low byte first), then two CRC bytes. The
 * last of these covers the first seven bytes.
 */
#include "link/frames/frames.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace korvalix {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint8_t crcOf(std::string_view text)
{
    return crc8Update(reinterpret_cast<const std::uint8_t*>(text.data()), 0, text.size(), kCrc8Table);
}

TEST(LinkCrc8, KnownAnswers)
{
    // An empty input yields 0xAA, and so does a null pointer with zero length, which is then never
    // read.
    EXPECT_EQ(crcOf(""), 0xAA);
    EXPECT_EQ(crcOf("abc"), 0xDE);
    EXPECT_EQ(crc8Update(nullptr, 0, 0, kCrc8Table), 0xAA);
    // Offset: the CRC of "abc" inside a larger buffer.
    const std::string_view padded = "xxabcxx";
    EXPECT_EQ(crc8Update(reinterpret_cast<const std::uint8_t*>(padded.data()), 2, 3, kCrc8Table), 0xDE);
}

TEST(LinkCrc8, TableMatchesTheReflectedPolynomial)
{
    EXPECT_EQ(kCrc8Table[0], 0x00);
    EXPECT_EQ(kCrc8Table[1], 0x5E);
    EXPECT_EQ(kCrc8Table[255], 0x35);
    // Every entry against the bitwise definition, so a typo in the written-out
    // table cannot hide.
    for (unsigned i = 0; i < 256; ++i) {
        // Each entry shifts the index right eight times, xoring 0x8C whenever a 1 bit falls out.
        // For entry 1 this gives 0x8C, 0x46, 0x23, 0x9D, 0xC2, 0x61, 0xBC and finally 0x5E.
        unsigned c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ 0x8C : c >> 1;
        EXPECT_EQ(kCrc8Table[i], c) << "entry " << i;
    }
}

struct RequestCase {
    const char* name;
    std::uint8_t command;
    std::uint16_t parameter;
    Bytes expectedHeader;
};

class RequestBytes : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestBytes, FillTxBufWritesTheKnownHeader)
{
    const auto& c = GetParam();
    ExchangeFields ex;
    // Prefilling with 0xEE shows which bytes FillTxBuf writes: with no data, everything from byte
    // 8 on must keep 0xEE.
    ex.TxBuffer.fill(0xEE);
    FillTxBuf(ex, c.command, c.parameter, 0);
    EXPECT_EQ(Bytes(ex.TxBuffer.begin(), ex.TxBuffer.begin() + 8), c.expectedHeader);
    EXPECT_EQ(ex.TxBuffer[8], 0xEE) << "only header and data are copied";
    EXPECT_EQ(Bytes(ex.TxFrame.begin(), ex.TxFrame.begin() + 8), c.expectedHeader);
    EXPECT_TRUE(CheckHeaderBytes(ex.TxBuffer.data()));
}

// Parameter 0x1600 appears as 0x00 0x16, low byte first. With no data, byte 6 is 0xAA in both
// cases, the CRC of no bytes.
INSTANTIATE_TEST_SUITE_P(
    Link, RequestBytes,
    ::testing::Values(RequestCase{"FirmwareString", 7, 0, {0x55, 0x07, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x52}},
                      RequestCase{"Parameter1600", 180, 0x1600, {0x55, 0xB4, 0x00, 0x16, 0x00, 0x00, 0xAA, 0x3D}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkFrames, TableWriteOfAll1024)
{
    ExchangeFields ex;
    // The data is staged in TxFrame from byte 8, and FillTxBuf copies it behind the header. There
    // are 80 pairs of 0x00 0x04, 160 bytes, which is 0xA0 in the length field.
    for (std::size_t i = 0; i < 80; ++i) {
        ex.TxFrame[8 + 2 * i] = 0x00;
        ex.TxFrame[8 + 2 * i + 1] = 0x04;
    }
    FillTxBuf(ex, 182, 0x1600, 160);
    const Bytes header{0x55, 0xB6, 0x00, 0x16, 0xA0, 0x00, 0x3A, 0xB4};
    EXPECT_EQ(Bytes(ex.TxBuffer.begin(), ex.TxBuffer.begin() + 8), header);
    for (std::size_t i = 0; i < 80; ++i) {
        ASSERT_EQ(ex.TxBuffer[8 + 2 * i], 0x00);
        ASSERT_EQ(ex.TxBuffer[9 + 2 * i], 0x04);
    }

    std::vector<std::uint8_t> data;
    for (int i = 0; i < 80; ++i)
        data.insert(data.end(), {0x00, 0x04});
    EXPECT_EQ(BuildFrame(182, 0x1600, data), Bytes(ex.TxBuffer.begin(), ex.TxBuffer.begin() + 168));
}

TEST(LinkFrames, FillTxBufKeepsAnOverlongLengthInsideTheBuffers)
{
    ExchangeFields ex;
    FillTxBuf(ex, 182, 1, 0xFFFF);
    EXPECT_EQ(HeaderDataLength(ex.TxBuffer.data()), kMaxDataLength);
    EXPECT_TRUE(CheckHeaderBytes(ex.TxBuffer.data()));
}

TEST(LinkFrames, CheckHeaderBytesRejectsEachDamage)
{
    const Bytes good{0x55, 0x07, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x52};
    EXPECT_TRUE(CheckHeaderBytes(good.data()));
    // Flipping the low bit of any single byte, CRCs included, must fail the check.
    for (std::size_t i = 0; i < good.size(); ++i) {
        Bytes bad = good;
        bad[i] ^= 0x01;
        EXPECT_FALSE(CheckHeaderBytes(bad.data())) << "byte " << i;
    }
    // A correct CRC does not make up for a wrong start byte.
    Bytes noStart = good;
    noStart[0] = 0x56;
    noStart[7] = crc8Update(noStart.data(), 0, 7, kCrc8Table);
    EXPECT_FALSE(CheckHeaderBytes(noStart.data()));
}

TEST(LinkFrameScanner, AssemblesPiecesAndSkipsGarbage)
{
    const Bytes text{'O', 'K', 0};
    const Bytes a = BuildFrame(7, 0, text);
    const Bytes b = BuildFrame(180, 0x1400, {});
    // The 0x00, the 0x55 followed by 0x13, and the lone 0x55 before frame a are the four bytes
    // skippedBytes must count.
    Bytes stream{0x00, 0x55, 0x13, 0x55};  // garbage, including false starts
    stream.insert(stream.end(), a.begin(), a.end());
    stream.insert(stream.end(), b.begin(), b.end());

    FrameScanner scanner;
    std::vector<ScannedFrame> frames;
    // Three bytes per feed split headers and data across calls, so the scanner must keep partial
    // frames between feeds; next() is drained after each one.
    for (std::size_t i = 0; i < stream.size(); i += 3) {  // three bytes at a time
        const std::size_t n = std::min<std::size_t>(3, stream.size() - i);
        scanner.feed({stream.data() + i, n});
        while (auto f = scanner.next())
            frames.push_back(*f);
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].bytes, a);
    EXPECT_EQ(frames[0].command, 7);
    EXPECT_TRUE(frames[0].dataCrcOk);
    EXPECT_EQ(frames[1].bytes, b);
    EXPECT_EQ(frames[1].parameter, 0x1400);
    EXPECT_EQ(scanner.skippedBytes(), 4u);
    EXPECT_EQ(scanner.pendingBytes(), 0u);
}

TEST(LinkFrameScanner, FlagsBadDataAndRefusesALyingLength)
{
    Bytes bad = BuildFrame(182, 0x1600, Bytes{1, 2, 3, 4});
    // Byte 9 lies in the data, so the header still validates and the frame arrives with dataCrcOk
    // false.
    bad[9] ^= 0xFF;
    // The length field 0x0FA0 announces more than a frame may hold, while the header CRC set below
    // is valid. The scanner must drop it instead of waiting for 4000 bytes.
    Bytes huge{0x55, 0xB6, 0x00, 0x16, 0xA0, 0x0F, 0xAA, 0x00};  // announces 4000 bytes
    huge[7] = crc8Update(huge.data(), 0, 7, kCrc8Table);
    const Bytes after = BuildFrame(7, 0, {});

    FrameScanner scanner;
    scanner.feed(bad);
    auto f = scanner.next();
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->dataCrcOk);

    scanner.feed(huge);
    scanner.feed(after);
    f = scanner.next();
    ASSERT_TRUE(f) << "the oversized header must not hold up the frame behind it";
    EXPECT_EQ(f->bytes, after);
}

}  // namespace
}  // namespace korvalix
