#pragma once
// Failure texts of the link, keyed by the result codes of the serial-port open
// and of the server connect (kept in LastErrorText as they are), the hint for
// the usual fix, and the sentence a technician reads.

#include <string>

namespace korvalix {

// Serial-port open results.
enum SerialOpenCode : int {
    kSerialUnknownSystemError = -1,
    kSerialInvalidPortNumber = -2,
    kSerialPortNotOpen = -3,
    kSerialUnknownIoError = -4,
    kSerialNoPortFound = -6,
    kSerialCannotOpenPort = -7,
    kSerialInvalidBaudrate = -14,
    kSerialTimeout = -99,
};

// Server connect results.
enum TcpConnectCode : int {
    kTcpUnableToEstablishConnection = -2,
    kTcpFailedToConnect = -4,
    kTcpInvalidParameter = -9,
    kTcpOutOfMemory = -10,
    kTcpTimeOutError = -11,
    kTcpGeneralIoErr = -13,
    kTcpConnectionClosed = -14,
    kTcpNetworkSubsystemNotReady = -17,
};

std::string SerialOpenErrorText(int code);
std::string TcpConnectErrorText(int code);

inline constexpr const char* kServerClosedText = "SERVER HAS CLOSED CONNECTION!";

// What the technician can do about a failure.
enum class LinkFault {
    None,
    SerialPermission,   // the device exists but this user may not open it
    SerialBusy,         // this user may open the device, but another program holds it
    SerialMissing,      // no such device
    SerialInvalidPort,  // COM number outside the map
    SerialOther,
    TcpBadPort,
    TcpHostNotFound,
    TcpRefused,
    TcpNoRoute,  // the network says the server cannot be reached
    TcpTimeout,
    TcpOther,
    ServerClosed,
    NoReply,   // the line is open but the sensor did not answer in time
    BadReply,  // an answer came, but not a frame that checks out
};

// The time a sensor has for each reply (header and data each) unless the
// link is given another (SensorLink::setReplyTimeLimit).
inline constexpr double kReplyTimeLimit = 3.0;  // seconds

std::string LinkFaultHint(LinkFault fault);

// What happened, in words, and what to check: the text the interface panel
// shows. `tcp` picks the wording for a sensor behind a network adapter;
// `replySeconds` is the link's reply time limit.
std::string LinkFaultText(LinkFault fault, bool tcp, double replySeconds = kReplyTimeLimit);

// Why the link failed, in a few words ("connection refused", "no reply within
// 3 s"): what the interface panel shows beside "TIMEOUT". Empty for None.
std::string LinkFaultReason(LinkFault fault, double replySeconds = kReplyTimeLimit);

// "3", "0.3": a time limit in seconds as the texts give it.
std::string SecondsText(double seconds);

}  // namespace korvalix
