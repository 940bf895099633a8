/*
 * Turns the command line's link options into a LinkTarget and holds the opened sensor link for
 * identify and upload. ReadLinkTarget checks --tcp or --serial, --baud and --reply-time, reports
 * each bad value through line.usage, and fills in the connection settings and the description that
 * every later message names. SensorSession configures and opens the link in its constructor and
 * shuts it down in its destructor. Its identify method asks for the firmware string and maps it to
 * a model, throwing CliError when either step fails.
 */
#include "cli/sensor_session.h"

#include "cli/cli_error.h"
#include "cli/output.h"
#include "link/com_ports.h"

#include <charconv>

namespace korvalix::cli {

namespace {

// Accepts only a whole decimal number from 1 to 65535. from_chars must consume every character,
// and a leading '-' is refused before the range check. For example, "10001" passes, "10001x" stops
// short of the end and fails, and "0" fails the range.
bool ParsePort(std::string_view text, int& port)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), port);
    return !text.empty() && text.front() != '-' && result.ec == std::errc() &&
           result.ptr == text.data() + text.size() && port >= 1 && port <= 65535;
}

// "COM12", "12" or a device path / name the COM map knows; -1 otherwise.
int ComPortOf(const std::string& device)
{
    // "COM12" and "12" both reach the number check once the prefix is stripped. A number counts
    // only when ComPortDevice maps it to a device. Anything that is not wholly a number, such as
    // "/dev/ttyUSB0" or a bare "COM", goes to the name lookup instead.
    std::string_view digits = device;
    if (digits.starts_with("COM") || digits.starts_with("com"))
        digits.remove_prefix(3);
    int number = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (!digits.empty() && result.ec == std::errc() && result.ptr == digits.data() + digits.size())
        return ComPortDevice(number).isEmpty() ? -1 : number;
    return ComPortNumber(QString::fromStdString(device));
}

}  // namespace

// The two link options are refused together first. --reply-time is checked before the branch, so
// it applies to TCP and serial alike.
LinkTarget ReadLinkTarget(const CommandLine& line)
{
    const CommonOptions& o = line.opt();
    line.refuseTogether(o.tcp, o.serial);
    if (!line.isSet(o.tcp) && !line.isSet(o.serial))
        line.usage("the link is missing: give --tcp HOST:PORT or --serial DEVICE.");
    LinkTarget target;
    if (line.isSet(o.replyTime)) {
        const std::string text = line.value(o.replyTime);
        double seconds = 0.0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // The negated range test also rejects "nan", which from_chars parses. "0.05" fails and "3"
        // passes.
        if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !(seconds >= 0.1 && seconds <= 60.0))
            line.usage("--reply-time \"" + text + "\" is not a number of seconds from 0.1 to 60.");
        target.replySeconds = seconds;
    }
    if (line.isSet(o.tcp)) {
        if (line.isSet(o.baud))
            line.usage("--baud applies to --serial only.");
        const std::string text = line.value(o.tcp);
        // The last colon splits host from port, so an address like "[::1]:10001" keeps its inner
        // colons. A colon at 0 means an empty host, which is refused.
        const std::size_t colon = text.rfind(':');
        int port = 0;
        if (colon == std::string::npos || colon == 0 || !ParsePort(std::string_view(text).substr(colon + 1), port))
            line.usage("--tcp \"" + text + "\" is not HOST:PORT with a port 1..65535.");
        std::string host = text.substr(0, colon);
        // Brackets are stripped only when both are present and something lies between them, so
        // "[::1]" becomes "::1" but "[]" is never turned into an empty host.
        if (host.size() > 2 && host.front() == '[' && host.back() == ']')  // [::1]:10001
            host = host.substr(1, host.size() - 2);
        if (host.size() > kMaxServerAddress)
            line.usage("--tcp: the host name is longer than 255 characters.");
        target.settings.ComProtocol = kProtocolTcp;
        target.settings.ServerAddress = host;
        target.settings.PortNumberText = std::to_string(port);
        target.described = LinkDescription(target.settings);
        return target;
    }
    const std::string device = line.value(o.serial);
    const int comPort = ComPortOf(device);
    if (comPort < 1)
        line.usage("--serial \"" + device +
                   "\" is not a port the tool maps (/dev/ttySn, /dev/ttyUSBn, /dev/ttyACMn, /dev/pts/n, or COMn).");
    target.settings.ComProtocol = kProtocolRs232;
    target.settings.ComPort = static_cast<std::uint16_t>(comPort);
    // The default index stays in place when --baud is not given.
    target.settings.BaudrateIndex = ConnectionSettings{}.BaudrateIndex;
    if (line.isSet(o.baud)) {
        const std::string rate = line.value(o.baud);
        bool found = false;
        // The text must equal the decimal form of one of BaudRate(0..4) exactly, so "09600"
        // matches nothing. The found flag stops the loop at the first match.
        for (std::uint16_t index = 0; index < 5 && !found; ++index)
            if (std::to_string(SensorLink::BaudRate(index)) == rate) {
                target.settings.BaudrateIndex = index;
                found = true;
            }
        if (!found)
            line.usage("--baud \"" + rate + "\" is not one of 9600, 19200, 38400, 57600, 115200.");
    }
    target.described = LinkDescription(target.settings);
    return target;
}

// The settings and the reply limit are set before open. The exit status comes from the open
// failure's kind, and the link's hint is added only when it is non-empty.
SensorSession::SensorSession(const LinkTarget& target)
    : link_(std::make_unique<SensorLink>()), described_(target.described)
{
    link_->configure(target.settings);
    link_->setReplyTimeLimit(target.replySeconds);
    if (const Status opened = link_->open(); !opened) {
        std::string message = "cannot open the link to " + described_ + ": " + opened.reason();
        const std::string hint = link_->LinkErrorHint();
        if (!hint.empty())
            message += " (" + hint + ")";
        throw CliError(ExitStatusFor(opened.failure()), message);
    }
}

// Runs when the session leaves scope, including when identify or the upload throws, so the link is
// shut down on those paths too.
SensorSession::~SensorSession()
{
    link_->shutdown();
}

std::string SensorSession::failureText() const
{
    return link_->LinkFaultClause();
}

SensorIdentity SensorSession::identify()
{
    if (const Status identified = link_->identify(); !identified)
        throw CliError(kExitUnavailable,
                       "the sensor on " + described_ + " was not identified: " + identified.reason() + ".");
    SensorIdentity identity;
    identity.firmware = link_->firmware();
    identity.model = SensorModelFromFirmware(identity.firmware);
    // A model code of 0 means the firmware string named no known model. The string is passed
    // through Printable before it goes into the message.
    if (identity.model == 0)
        throw CliError(kExitUnavailable, "the sensor on " + described_ + " answered \"" + Printable(identity.firmware) +
                                             "\", which names no known sensor model.");
    return identity;
}

}  // namespace korvalix::cli
