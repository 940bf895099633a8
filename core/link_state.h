#pragma once
// The two records that tie the link together: how to reach the sensor, and
// what the last connection attempt achieved.

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvalix {

inline constexpr std::size_t kMaxServerAddress = 255;  // text field of 256 bytes
inline constexpr std::size_t kMaxPortNumberText = 31;  // text field of 32 bytes
inline constexpr std::size_t kMaxLinkText = 255;       // FirmwareString, LastErrorText

// Server addresses the interface panel offers and the settings file keeps, most recent first.
inline constexpr int kHistoryLength = 10;

inline constexpr std::uint16_t kProtocolRs232 = 0;
inline constexpr std::uint16_t kProtocolTcp = 1;

// How to reach the sensor: what the interface panel shows and the settings file keeps.
struct ConnectionSettings {
    std::uint16_t ComProtocol = kProtocolRs232;  // or kProtocolTcp
    std::uint16_t ComPort = 1;
    std::uint16_t BaudrateIndex = 4;
    std::string ServerAddress;             // at most kMaxServerAddress characters
    std::string PortNumberText = "10001";  // at most kMaxPortNumberText characters

    friend bool operator==(const ConnectionSettings&, const ConnectionSettings&) = default;
};

struct LinkConnection {
    std::int32_t OpenResult = 0;
    std::int32_t TcpPort = 0;
    std::uint32_t TcpHandle = 0;
    std::uint16_t TcpConnected = 0;
    std::string FirmwareString;  // at most kMaxLinkText characters, longer replies are cut
    std::string LastErrorText;   // at most kMaxLinkText characters
};

}  // namespace korvalix
