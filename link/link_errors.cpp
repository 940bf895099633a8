/*
 * Turns link failures into text. SerialOpenErrorText and TcpConnectErrorText map the numeric
 * results of the serial open and the server connect to short labels. LinkFaultHint,
 * LinkFaultReason and LinkFaultText turn a LinkFault into the usual fix, a few words of reason,
 * and the full message. LinkFaultText joins WhatHappened's sentence and the hint on two lines,
 * with its own wording for NoReply and ServerClosed. SecondsText formats the reply time limit used
 * in the NoReply texts.
 */
#include "link/link_errors.h"

#include <cstdio>
#include <iterator>

namespace korvalix {

std::string SerialOpenErrorText(int code)
{
    // The cases are the SerialOpenCode values; codes between them, such as -5, fall to the
    // default.
    switch (code) {
        case -1:
            return "Unknown system error";
        case -2:
            return "Invalid port number";
        case -3:
            return "Port is not open";
        case -4:
            return "Unknown I/0 error";
        case -6:
            return "No serial port found";
        case -7:
            return "Cannot open port";
        case -14:
            return "Invalid Baudrate";
        case -99:
            return "Timeout";
        default:
            // Any other negative code gets the generic text; zero or a positive code, meaning the
            // port opened, gives an empty string.
            return code < 0 ? "RS-232 error!" : "";
    }
}

std::string TcpConnectErrorText(int code)
{
    // Indexed by -code - 1: -1 is the first entry and -20 the last; kTcpInvalidParameter (-9)
    // gives index 8, "InvalidParameter".
    static constexpr const char* kTexts[] = {
        "UnableToRegisterService",
        "UnableToEstablishConnection",
        "ExistingServer",
        "FailedToConnect",
        "ServerNotRegistered",
        "TooManyConversations",
        "ReadFailed",
        "WriteFailed",
        "InvalidParameter",
        "OutOfMemory",
        "TimeOutError",
        "NoConnectionEstablished",
        "GeneralIOErr",
        "ConnectionClosed",
        "UnableToLoadWinsockDLL",
        "IncorrectWinsockDLLVersion",
        "NetworkSubsystemNotReady",
        "ConnectionsStillOpen",
        "DisconnectPending",
        "InfoNotAvailable",
    };
    constexpr int count = int(std::size(kTexts));
    // Zero and positive results are successful connects and have no text.
    if (code >= 0)
        return "";
    if (-code <= count)
        return kTexts[-code - 1];
    // Reached for codes below -20, the last table entry.
    return "Connection to server failed";
}

std::string LinkFaultHint(LinkFault fault)
{
    // Each enumerator has its case; the return after the switch only serves a value outside the
    // enum.
    switch (fault) {
        case LinkFault::None:
            return "";
        case LinkFault::SerialPermission:
            return "Add your user to the dialout group (sudo usermod -aG dialout $USER) and log in again.";
        case LinkFault::SerialBusy:
            return "Close the other program that uses the port (a terminal program, another copy of this "
                   "tool, or a modem manager), then try again.";
        case LinkFault::SerialMissing:
            return "Check the cable/adapter; the port list shows the serial ports that exist.";
        case LinkFault::SerialInvalidPort:
            return "Choose a COM port from the list: COM1-99 are ttyS0-98, COM100-199 ttyUSB0-99, "
                   "COM200-299 ttyACM0-99, COM300-399 /dev/pts/0-99.";
        case LinkFault::SerialOther:
            return "Unplug and replug the adapter, then try again.";
        case LinkFault::TcpBadPort:
            return "Enter the sensor's TCP port number (1-65535), for example 10001.";
        case LinkFault::TcpHostNotFound:
            return "Check the server name or IP address; the name could not be resolved.";
        case LinkFault::TcpRefused:
            return "Nothing accepts connections on that port: check the port number and that the "
                   "sensor's network adapter is powered.";
        case LinkFault::TcpNoRoute:
            return "Check the address, the network cable and this computer's network settings.";
        case LinkFault::TcpTimeout:
            return "The server did not answer within 5 s: check the address, the network cable and "
                   "any firewall between.";
        case LinkFault::TcpOther:
            return "Check the network connection and try again.";
        case LinkFault::ServerClosed:
            return "The sensor's adapter closed the connection: press the connect test button to "
                   "connect again.";
        case LinkFault::NoReply:
            return "Check cable, baud rate and sensor power.";
        case LinkFault::BadReply:
            return "Check that sensor and program use the same baud rate, and the cable.";
    }
    return "";
}

namespace {

// The first sentence of LinkFaultText; `within` comes already formatted, for example "within 3 s".
std::string WhatHappened(LinkFault fault, bool tcp, const std::string& within)
{
    switch (fault) {
        case LinkFault::None:
            return "";
        case LinkFault::SerialPermission:
            return "The serial port could not be opened: you may not open it.";
        case LinkFault::SerialBusy:
            return "The serial port could not be opened: another program holds it.";
        case LinkFault::SerialMissing:
            return "The serial port does not exist.";
        case LinkFault::SerialInvalidPort:
            return "The COM number names no serial port.";
        case LinkFault::SerialOther:
            return "The serial port could not be opened with these settings.";
        case LinkFault::TcpBadPort:
            return "The port number is not a number from 1 to 65535.";
        case LinkFault::TcpHostNotFound:
            return "No server is known by that name or address.";
        case LinkFault::TcpRefused:
            return "The server refused the connection.";
        case LinkFault::TcpNoRoute:
            return "The network has no route to the server.";
        case LinkFault::TcpTimeout:
            return "The server did not answer the connection request within 5 s.";
        case LinkFault::TcpOther:
            return "The connection to the server failed.";
        case LinkFault::ServerClosed:
            return "";  // the hint says it all
        case LinkFault::NoReply:
            // For tcp the sentence adds that the adapter accepted the connection, placing the
            // fault between adapter and sensor; with 3 s the serial form reads "The sensor did not
            // answer within 3 s."
            return tcp ? "The sensor did not answer " + within + " although its adapter accepted the connection."
                       : "The sensor did not answer " + within + ".";
        case LinkFault::BadReply:
            return "The sensor's answer was damaged or not understood.";
    }
    return "";
}

}  // namespace

// Only NoReply depends on replySeconds: 0.3 gives "no reply within 0.3 s".
std::string LinkFaultReason(LinkFault fault, double replySeconds)
{
    switch (fault) {
        case LinkFault::None:
            return "";
        case LinkFault::SerialPermission:
            return "no permission to open the port";
        case LinkFault::SerialBusy:
            return "port in use by another program";
        case LinkFault::SerialMissing:
            return "no such port";
        case LinkFault::SerialInvalidPort:
            return "no such COM number";
        case LinkFault::SerialOther:
            return "port could not be opened";
        case LinkFault::TcpBadPort:
            return "invalid port number";
        case LinkFault::TcpHostNotFound:
            return "server not found";
        case LinkFault::TcpRefused:
            return "connection refused";
        case LinkFault::TcpNoRoute:
            return "no route to the server";
        case LinkFault::TcpTimeout:
            return "no answer to the connection within 5 s";
        case LinkFault::TcpOther:
            return "connection failed";
        case LinkFault::ServerClosed:
            return "connection closed by the server";
        case LinkFault::NoReply:
            return "no reply within " + SecondsText(replySeconds) + " s";
        case LinkFault::BadReply:
            return "reply not understood";
    }
    return "";
}

std::string SecondsText(double seconds)
{
    char text[32];
    // %g drops trailing zeros, so 3.0 gives "3" and 0.3 gives "0.3"; snprintf never writes past
    // the 32 bytes.
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

std::string LinkFaultText(LinkFault fault, bool tcp, double replySeconds)
{
    const std::string within = "within " + SecondsText(replySeconds) + " s";
    // Serial NoReply: one line with the hint inline, unlike the two-line form used for tcp below.
    if (fault == LinkFault::NoReply && !tcp)
        return "The sensor did not answer " + within + ": check cable, baud rate and sensor power.";
    // WhatHappened returns an empty string for ServerClosed, so only the hint is shown.
    if (fault == LinkFault::ServerClosed)
        return LinkFaultHint(fault);
    const std::string what = WhatHappened(fault, tcp, within);
    // An empty sentence here means None or a value outside the enum, and the whole text is empty.
    if (what.empty())
        return what;
    // For tcp NoReply, a hint about the adapter's side of the line replaces LinkFaultHint's
    // generic one.
    if (fault == LinkFault::NoReply)
        return what + "\nCheck the adapter's cable to the sensor, its baud rate and the sensor power.";
    return what + "\n" + LinkFaultHint(fault);
}

}  // namespace korvalix
