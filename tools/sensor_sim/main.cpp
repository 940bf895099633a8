// sensor_sim: a colour sensor on the bench, as far as the link is concerned.
// Answers firmware-string, parameter and table-write requests over TCP on
// 127.0.0.1 and/or a pseudo-terminal, logs every request it receives, and can
// misbehave on purpose so the link's failure handling can be tried out.
//
// faults.* hold the fault options, sensor.* the protocol (what is answered),
// peer.*, tcp_peer.* and pty_peer.* the lines; main() reads the options, then
// opens the log, the TCP server and the pseudo-terminal, and runs.

#include "link/frames/frames.h"
#include "tools/sensor_sim/faults.h"
#include "tools/sensor_sim/pty_peer.h"
#include "tools/sensor_sim/sensor.h"
#include "tools/sensor_sim/tcp_peer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace sensor_sim;

// Status 1 is for a line that cannot be opened; status 2, from usage(), covers bad options and a
// log file that cannot be written.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Passed to the parser as the application description, so --help prints it, trimmed, above the
// option list.
const char* const kHelp = R"(
Stands in for a colour sensor on the link: answers the firmware-string request
(command 7) with the firmware string, and acknowledges parameter requests (180)
and table-write requests (182) with a reply of the same command, the parameter
echoed and no data. Requests may arrive in pieces; garbage before a frame is
skipped. A request whose data CRC is wrong is logged but not answered.

At start it prints, one line each, where it can be reached:
  TCP 127.0.0.1 <port>
  PTY /dev/pts/<N> COM <300+N>
then one line per request received:
  RX <bytes in hex, separated by blanks>

Faults (--fault, may be given more than once):
  none              answer every request properly (default)
  no-reply          never answer
  no-reply-to=N     do not answer the Nth request (counted from 1 since start)
  bad-header-crc    reply header with a wrong header CRC
  command-zero      reply header with command 0
  bad-data-crc      reply carrying data with a wrong data CRC
  pieces            deliver each reply as 3 bytes, 5 bytes, then the rest, 10 ms apart
  delay=MS          answer after MS milliseconds
  close-after=N     TCP: close the connection once N replies were sent on it
                    (0: close at the first request)
  oversized-length  reply announcing 4000 data bytes, and sending them
With --fault-on=N the faults apply to the Nth request only (close-after aside).

--flood sends bytes without pause on every connection and on the
pseudo-terminal, as fast as the line takes them, on top of the replies: a
device that does not stop talking. The bytes count 00 01 .. FF over and over,
so they never form a frame.

Examples:
  sensor_sim --tcp 10001 --firmware "LUMAVEX3 TZU V1.2"
  sensor_sim --pty --fault no-reply-to=2 --log /tmp/sensor.log
  sensor_sim --tcp 0 --pty --flood
)";

// Filled by readOptions() and only read after that.
struct Options {
    QByteArray firmware;
    // Left empty when --tcp is not given, and then no server listens.
    std::optional<quint16> tcpPort;  // 0: any free port
    bool pty = false;
    QString logPath;  // empty: stdout only
    FaultOptions faults;
    bool flood = false;
};

// Returns the status so that callers can write "return usage(...)".
int usage(const QString& message)
{
    std::fprintf(stderr, "sensor_sim: %s (see --help)\n", message.toLocal8Bit().constData());
    return kExitUsage;
}

// The flush makes each line visible at once to a script reading stdout through a pipe, where
// stdout would otherwise be block-buffered.
void printLine(const QString& text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

// The command line into `out`; 0, or the exit status after the message.
// --help ends the program here.
int readOptions(const QCoreApplication& app, Options& out)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kHelp).trimmed());
    parser.addHelpOption();
    const QCommandLineOption firmwareOpt(QStringLiteral("firmware"),
                                         QStringLiteral("Firmware string to report (default \"LUMAVEX3 TZU V1.2\")."),
                                         QStringLiteral("text"), QStringLiteral("LUMAVEX3 TZU V1.2"));
    const QCommandLineOption tcpOpt(
        QStringLiteral("tcp"), QStringLiteral("Listen on 127.0.0.1:PORT (0 = any free port)."), QStringLiteral("PORT"));
    const QCommandLineOption ptyOpt(
        QStringLiteral("pty"), QStringLiteral("Open a pseudo-terminal (use its COM number on the interface panel)."));
    const QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("Also write the RX lines to FILE."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption faultOpt(QStringLiteral("fault"), QStringLiteral("Misbehave: see the list above."),
                                      QStringLiteral("kind"));
    const QCommandLineOption faultOnOpt(
        QStringLiteral("fault-on"), QStringLiteral("Apply the faults to the Nth request only."), QStringLiteral("N"));
    const QCommandLineOption floodOpt(QStringLiteral("flood"),
                                      QStringLiteral("Send bytes without pause besides the replies: see above."));
    parser.addOptions({firmwareOpt, tcpOpt, ptyOpt, logOpt, faultOpt, faultOnOpt, floodOpt});
    // process() prints the help and exits on --help, and exits with a message on an unknown
    // option.
    parser.process(app);

    // At least one line is needed, or nothing could ever reach the sensor.
    if (!parser.isSet(tcpOpt) && !parser.isSet(ptyOpt))
        return usage(QStringLiteral("give --tcp PORT, --pty or both"));
    for (const QString& text : parser.values(faultOpt)) {
        // "none" adds nothing, so "--fault none --fault delay=5" still delays.
        if (text == u"none")
            continue;
        const auto fault = parseFault(text);
        if (!fault)
            return usage(QStringLiteral("unknown fault \"%1\"").arg(text));
        out.faults.faults.push_back(*fault);
    }
    if (parser.isSet(faultOnOpt)) {
        bool ok = false;
        // With --fault-on absent, faultOn stays 0 and the faults apply to every request; "0" or
        // "abc" is refused here.
        out.faults.faultOn = parser.value(faultOnOpt).toInt(&ok);
        if (!ok || out.faults.faultOn < 1)
            return usage(QStringLiteral("--fault-on needs a request number from 1"));
    }
    if (parser.isSet(tcpOpt)) {
        bool ok = false;
        // "70000" parses fine as an unsigned number, so the range check is needed before narrowing
        // to quint16.
        const uint port = parser.value(tcpOpt).toUInt(&ok);
        if (!ok || port > 65535)
            return usage(QStringLiteral("--tcp needs a port number 0..65535"));
        out.tcpPort = quint16(port);
    }
    out.firmware = parser.value(firmwareOpt).toLatin1();
    // The firmware reply appends a zero byte to the string, so one byte is kept free for it within
    // the maximum data length.
    out.firmware.truncate(qsizetype(korvalix::kMaxDataLength - 1));  // room for the terminating zero
    out.pty = parser.isSet(ptyOpt);
    out.logPath = parser.value(logOpt);
    out.flood = parser.isSet(floodOpt);
    return 0;
}

// Appends to the log file; false when it cannot be written.
bool openLog(const QString& path, std::unique_ptr<QFile>& log)
{
    // No --log: the pointer stays null and the sensor writes to stdout only.
    if (path.isEmpty())
        return true;
    log = std::make_unique<QFile>(path);
    // Append keeps the lines of earlier runs in the file.
    return log->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

// Every accepted connection becomes a conversation of its own; prints where it listens.
bool listenOnTcp(QTcpServer& server, Sensor& sensor, quint16 port, bool flood)
{
    // Listens on loopback only; with port 0 the system picks the port, and the printed line
    // reports the real one through serverPort().
    if (!server.listen(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "sensor_sim: cannot listen on 127.0.0.1:%u: %s\n", unsigned(port),
                     server.errorString().toLocal8Bit().constData());
        return false;
    }
    // The lambda holds the server and the sensor by reference; both live in main() until exec()
    // returns.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, &sensor, flood] {
        // One signal may stand for several waiting connections, so every pending one is taken.
        while (QTcpSocket* socket = server.nextPendingConnection())
            new TcpPeer(sensor, socket, flood);  // deletes itself when the conversation ends
    });
    printLine(QStringLiteral("TCP 127.0.0.1 %1").arg(server.serverPort()));
    return true;
}

// Prints the slave's path and the COM number the program maps it to.
std::unique_ptr<PtyPeer> openPty(Sensor& sensor, bool flood)
{
    auto pty = std::make_unique<PtyPeer>(sensor, flood);
    const QString path = pty->open();
    if (path.isEmpty())
        return nullptr;
    // The number is the last path component, e.g. /dev/pts/4 gives 4 and COM 304; a non-numeric
    // ending gives 0 and COM 300.
    const int n = path.section(QLatin1Char('/'), -1).toInt();
    printLine(QStringLiteral("PTY %1 COM %2").arg(path).arg(300 + n));
    return pty;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sensor_sim"));

    Options options;
    // A nonzero result is already the exit status, with the message printed.
    if (const int status = readOptions(app, options); status != 0)
        return status;

    std::unique_ptr<QFile> log;
    if (!openLog(options.logPath, log))
        return usage(QStringLiteral("cannot write %1").arg(options.logPath));
    // One Sensor serves every TCP connection and the pseudo-terminal, so its request count, and
    // with it no-reply-to and --fault-on, spans all lines together.
    Sensor sensor(options.firmware, options.faults, log.get());

    QTcpServer server;
    if (options.tcpPort && !listenOnTcp(server, sensor, *options.tcpPort, options.flood))
        return kExitFailed;
    // Held here so that the pseudo-terminal stays open for the whole run.
    std::unique_ptr<PtyPeer> pty;
    if (options.pty && !(pty = openPty(sensor, options.flood)))
        return kExitFailed;
    // Runs until the process is stopped from outside; nothing here calls quit().
    return QCoreApplication::exec();
}
