// sensor_sim: a colour sensor on the bench, as far as the link is concerned.
// Answers firmware-string, parameter and table-write requests over TCP on
// 127.0.0.1 and/or a pseudo-terminal, logs every request it receives, and can
// misbehave on purpose so the link's failure handling can be tried out.

#include "link/frames/frames.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using korvalix::FrameScanner;
using korvalix::ScannedFrame;

// Printed as the --help description after trimming.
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

// There is no kind for "none": main drops that word before parsing.
enum class FaultKind {
    NoReply,
    NoReplyTo,
    BadHeaderCrc,
    CommandZero,
    BadDataCrc,
    Pieces,
    Delay,
    CloseAfter,
    Oversized
};

// value holds N for no-reply-to and close-after, milliseconds for delay, and 0 for the others.
struct Fault {
    FaultKind kind;
    int value = 0;
};

// The name comes before the first '=' and the argument after it.
std::optional<Fault> parseFault(const QString& text)
{
    const QString name = text.section(QLatin1Char('='), 0, 0);
    const QString arg = text.section(QLatin1Char('='), 1);
    bool ok = true;
    const int value = arg.isEmpty() ? 0 : arg.toInt(&ok);
    const bool needsValue = name == u"no-reply-to" || name == u"delay" || name == u"close-after";
    // needsValue == arg.isEmpty() rejects both mismatches: "delay" or "delay=" without a value,
    // and "pieces=3" with one. Non-numbers and negative values are rejected too.
    if (!ok || value < 0 || needsValue == arg.isEmpty())
        return std::nullopt;
    if (name == u"no-reply")
        return Fault{FaultKind::NoReply};
    if (name == u"no-reply-to")
        return value > 0 ? std::optional(Fault{FaultKind::NoReplyTo, value}) : std::nullopt;
    if (name == u"bad-header-crc")
        return Fault{FaultKind::BadHeaderCrc};
    if (name == u"command-zero")
        return Fault{FaultKind::CommandZero};
    if (name == u"bad-data-crc")
        return Fault{FaultKind::BadDataCrc};
    if (name == u"pieces")
        return Fault{FaultKind::Pieces};
    if (name == u"delay")
        return Fault{FaultKind::Delay, value};
    if (name == u"close-after")
        return Fault{FaultKind::CloseAfter, value};
    if (name == u"oversized-length")
        return Fault{FaultKind::Oversized};
    return std::nullopt;
}

// Recomputes the header CRC in byte 7 from the bytes before it, so that a header edited on purpose
// stays valid apart from the field the fault targets.
void setHeaderCrc(QByteArray& frame)
{
    auto* h = reinterpret_cast<std::uint8_t*>(frame.data());
    h[7] = korvalix::crc8Update(h, 0, 7, korvalix::kCrc8Table);
}

QByteArray toBytes(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// What --flood sends, one chunk at a time.
const QByteArray& floodChunk()
{
    // Built once, on first use: 64 KiB in which byte i is i & 0xFF, so 00..FF repeat 256 times.
    static const QByteArray chunk = [] {
        QByteArray bytes(64 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i & 0xFF);
        return bytes;
    }();
    return chunk;
}

// How one request is answered.
struct ReplyPlan {
    QByteArray bytes;  // empty: no reply
    int delayMs = 0;
    bool pieces = false;
};

// One Sensor serves every peer, so request numbers for no-reply-to and --fault-on count across all
// TCP connections and the pseudo-terminal together.
class Sensor {
public:
    Sensor(QByteArray firmware, std::vector<Fault> faults, int faultOn, QFile* log)
        : firmware_(std::move(firmware)), faults_(std::move(faults)), faultOn_(faultOn), log_(log)
    {
    }

    // Replies a connection may send before it is closed; -1 for no limit.
    int closeAfter() const
    {
        // The first close-after given wins.
        for (const Fault& f : faults_)
            if (f.kind == FaultKind::CloseAfter)
                return f.value;
        return -1;
    }

    ReplyPlan answer(const ScannedFrame& request)
    {
        // Counted and logged before any check, so dropped requests still take a number for
        // no-reply-to and --fault-on.
        const int number = ++requests_;
        logRequest(request.bytes);
        ReplyPlan plan;
        if (!request.dataCrcOk)
            return plan;  // a sensor drops a request it cannot trust

        std::vector<std::uint8_t> data;
        // The firmware request is answered with the string plus a terminating zero; every other
        // command gets empty data.
        if (request.command == korvalix::kCmdFirmwareString) {
            data.assign(firmware_.begin(), firmware_.end());
            data.push_back(0);
        }
        // First pass: the faults that decide whether a reply is sent and what data it carries.
        for (const Fault& f : faults_) {
            const bool applies = faultOn_ == 0 || faultOn_ == number;
            // no-reply-to names its own request number, so it is checked before, and independently
            // of, --fault-on.
            if (f.kind == FaultKind::NoReplyTo && f.value == number)
                return plan;
            if (!applies)
                continue;
            switch (f.kind) {
                case FaultKind::NoReply:
                    return plan;
                case FaultKind::BadDataCrc:
                    // A data CRC can only be corrupted if there is data, so an empty reply gets
                    // four zero bytes.
                    if (data.empty())
                        data.assign(4, 0);
                    break;
                case FaultKind::Oversized:
                    data.assign(4000, 0x41);
                    break;
                default:
                    break;
            }
        }

        // A correct frame is built, and the second pass damages it.
        plan.bytes = toBytes(korvalix::BuildFrame(request.command, request.parameter, data));
        for (const Fault& f : faults_) {
            // break rather than continue: whether faults apply does not depend on f, so one check
            // ends the pass.
            if (!(faultOn_ == 0 || faultOn_ == number))
                break;
            switch (f.kind) {
                case FaultKind::BadHeaderCrc:
                    // Inverting every bit makes the header CRC wrong.
                    plan.bytes[7] = char(plan.bytes[7] ^ 0xFF);
                    break;
                case FaultKind::CommandZero:
                    // The command byte is zeroed and the header CRC recomputed, so only the
                    // command is wrong.
                    plan.bytes[1] = 0;
                    setHeaderCrc(plan.bytes);
                    break;
                case FaultKind::BadDataCrc:
                    // Byte 6 is inverted and the header CRC recomputed, so the header passes while
                    // the data check fails.
                    plan.bytes[6] = char(plan.bytes[6] ^ 0xFF);
                    setHeaderCrc(plan.bytes);
                    break;
                case FaultKind::Pieces:
                    plan.pieces = true;
                    break;
                case FaultKind::Delay:
                    plan.delayMs = f.value;
                    break;
                default:
                    break;
            }
        }
        return plan;
    }

private:
    // Writes "RX" and then " XX" in upper-case hex for each byte; {0x07, 0xB4} gives "RX 07 B4".
    // The reserve covers "RX", the newline and three characters per byte.
    void logRequest(const std::vector<std::uint8_t>& bytes)
    {
        QByteArray line = "RX";
        line.reserve(qsizetype(3 + 3 * bytes.size()));
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (std::uint8_t b : bytes) {
            line += ' ';
            line += kHex[b >> 4];
            line += kHex[b & 15];
        }
        line += '\n';
        // Flushed after every line so a script reading stdout or the log sees each request at
        // once.
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
        std::fflush(stdout);
        if (log_) {
            log_->write(line);
            log_->flush();
        }
    }

    QByteArray firmware_;
    std::vector<Fault> faults_;
    int faultOn_;
    QFile* log_;
    int requests_ = 0;
};

// One conversation with the program: frames in, replies out.
class Peer : public QObject {
public:
    // The close limit is read once, when the conversation starts.
    explicit Peer(Sensor& sensor) : sensor_(sensor), closeAfter_(sensor.closeAfter()) {}

protected:
    virtual void send(const QByteArray& bytes) = 0;
    virtual void closeConversation() = 0;

    // The scanner puts pieces back together and skips garbage; every complete frame is answered in
    // turn.
    void received(const char* bytes, qsizetype n)
    {
        scanner_.feed({reinterpret_cast<const std::uint8_t*>(bytes), std::size_t(n)});
        while (auto frame = scanner_.next()) {
            // Once closing, the remaining frames are dropped without being counted or logged.
            if (closing_)
                return;
            // close-after=0: the first request is counted and logged but gets no reply before the
            // close.
            if (closeAfter_ == 0) {
                closing_ = true;
                sensor_.answer(*frame);  // still counted and logged
                closeConversation();
                return;
            }
            deliver(sensor_.answer(*frame));
        }
    }

private:
    void deliver(const ReplyPlan& plan)
    {
        // A planned silence sends nothing and does not count toward close-after.
        if (plan.bytes.isEmpty())
            return;
        // With close-after=2, the first reply makes replies_ 1; the second makes it 2 and is the
        // last. closing_ is set at once, so frames arriving before a delayed last reply go
        // unanswered.
        const bool last = closeAfter_ > 0 && ++replies_ >= closeAfter_;
        if (last)
            closing_ = true;
        // A TcpPeer deletes itself on disconnect, so timers that fire later find self null and do
        // nothing.
        QPointer<Peer> self(this);
        auto sendAt = [self](int ms, QByteArray bytes, bool close) {
            QTimer::singleShot(ms, [self, bytes, close] {
                if (!self)
                    return;
                self->send(bytes);
                if (close)
                    self->closeConversation();
            });
        };
        // The pieces go out at delay, delay+10 and delay+20 ms: 3 bytes, 5 bytes, then the rest.
        // The close waits for the last piece.
        if (plan.pieces) {
            sendAt(plan.delayMs, plan.bytes.left(3), false);
            sendAt(plan.delayMs + 10, plan.bytes.mid(3, 5), false);
            sendAt(plan.delayMs + 20, plan.bytes.mid(8), last);
        } else if (plan.delayMs > 0) {
            sendAt(plan.delayMs, plan.bytes, last);
        } else {
            // With no delay the reply is written at once, without a timer.
            send(plan.bytes);
            if (last)
                closeConversation();
        }
    }

    Sensor& sensor_;
    FrameScanner scanner_;
    int closeAfter_;
    int replies_ = 0;
    bool closing_ = false;
};

class TcpPeer : public Peer {
public:
    TcpPeer(Sensor& sensor, QTcpSocket* socket, bool flood) : Peer(sensor), socket_(socket)
    {
        // Owned by the peer from here, so the socket is freed with it when the peer deletes itself
        // on disconnect.
        socket_->setParent(this);
        connect(socket_, &QTcpSocket::readyRead, this, [this] {
            const QByteArray bytes = socket_->readAll();
            received(bytes.constData(), bytes.size());
        });
        connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        if (flood) {
            // Keep one chunk queued: as fast as the line takes it, never more in memory.
            const auto topUp = [this] {
                if (socket_->state() == QAbstractSocket::ConnectedState &&
                    socket_->bytesToWrite() < floodChunk().size())
                    socket_->write(floodChunk());
            };
            connect(socket_, &QTcpSocket::bytesWritten, this, topUp);
            topUp();
        }
    }

protected:
    void send(const QByteArray& bytes) override
    {
        socket_->write(bytes);
        socket_->flush();
    }
    // The disconnect that follows triggers deleteLater on the peer.
    void closeConversation() override { socket_->disconnectFromHost(); }

private:
    QTcpSocket* socket_;
};

// The master side of a pseudo-terminal. A slave descriptor stays open for the
// whole run, so the master never reads EIO when the program closes the port.
class PtyPeer : public Peer {
public:
    PtyPeer(Sensor& sensor, bool flood) : Peer(sensor), flood_(flood) {}
    ~PtyPeer() override
    {
        // Also covers an open() that failed halfway, closing whatever descriptors it got.
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }

    // The slave's path, or an empty string with the reason on stderr.
    QString open()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return fail("posix_openpt");
        const char* name = ::ptsname(master_);
        if (!name)
            return fail("ptsname");
        const QString path = QString::fromLocal8Bit(name);
        // The slave stays open until destruction; that is what keeps EIO away from the master, as
        // the class comment says.
        slave_ = ::open(name, O_RDWR | O_NOCTTY);
        if (slave_ < 0)
            return fail("open slave");
        // Raw mode, via cfmakeraw, turns off echo and line handling, so frame bytes pass through
        // unchanged.
        termios raw{};
        if (::tcgetattr(slave_, &raw) != 0)
            return fail("tcgetattr");
        ::cfmakeraw(&raw);
        if (::tcsetattr(slave_, TCSANOW, &raw) != 0)
            return fail("tcsetattr");
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        readNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
        connect(readNotifier_.get(), &QSocketNotifier::activated, this, [this] { readAll(); });
        writeNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Write);
        // The write notifier stays off until a write cannot finish.
        writeNotifier_->setEnabled(false);
        connect(writeNotifier_.get(), &QSocketNotifier::activated, this, [this] { flushOut(); });
        // With --flood the stream starts as soon as the terminal is open.
        if (flood_)
            flushOut();
        return path;
    }

protected:
    void send(const QByteArray& bytes) override
    {
        out_ += bytes;
        flushOut();
    }
    // close-after on the terminal therefore only stops the replies, because closing_ stays set.
    void closeConversation() override {}  // a serial line cannot be hung up from here

private:
    QString fail(const char* what)
    {
        std::fprintf(stderr, "sensor_sim: %s: %s\n", what, std::strerror(errno));
        return {};
    }

    void readAll()
    {
        char buf[4096];
        for (;;) {
            // Reads until nothing is left, retrying on EINTR; zero or any other error ends the
            // loop.
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                received(buf, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return;  // EAGAIN: all read
        }
    }

    void flushOut()
    {
        // A new flood chunk is added only once the buffer is empty, so at most one chunk is held
        // and replies queue behind its rest.
        if (flood_ && out_.isEmpty())
            out_ = floodChunk();  // the next one only when this one is out
        while (!out_.isEmpty()) {
            const ssize_t n = ::write(master_, out_.constData(), std::size_t(out_.size()));
            if (n > 0) {
                out_.remove(0, qsizetype(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break;  // the slave's queue is full: go on when it drains
        }
        // The notifier resumes writing when the slave drains; with --flood it stays on so the next
        // chunk follows.
        writeNotifier_->setEnabled(flood_ || !out_.isEmpty());
    }

    bool flood_;
    int master_ = -1;
    int slave_ = -1;
    std::unique_ptr<QSocketNotifier> readNotifier_, writeNotifier_;
    QByteArray out_;
};

void printLine(const QString& text)
{
    // Flushed so a script waiting for the address line gets it at once.
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sensor_sim"));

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
    parser.process(app);

    const auto usage = [](const QString& message) {
        std::fprintf(stderr, "sensor_sim: %s (see --help)\n", message.toLocal8Bit().constData());
        // Usage errors exit with 2; setup failures after parsing exit with 1.
        return 2;
    };
    if (!parser.isSet(tcpOpt) && !parser.isSet(ptyOpt))
        return usage(QStringLiteral("give --tcp PORT, --pty or both"));

    std::vector<Fault> faults;
    // "none" adds nothing; any unknown kind stops the program with 2.
    for (const QString& text : parser.values(faultOpt)) {
        if (text == u"none")
            continue;
        const auto fault = parseFault(text);
        if (!fault)
            return usage(QStringLiteral("unknown fault \"%1\"").arg(text));
        faults.push_back(*fault);
    }
    // 0 makes faults apply to every request.
    int faultOn = 0;
    if (parser.isSet(faultOnOpt)) {
        bool ok = false;
        faultOn = parser.value(faultOnOpt).toInt(&ok);
        if (!ok || faultOn < 1)
            return usage(QStringLiteral("--fault-on needs a request number from 1"));
    }
    QByteArray firmware = parser.value(firmwareOpt).toLatin1();
    // kMaxDataLength - 1 leaves room for the zero byte added to every firmware reply.
    firmware.truncate(qsizetype(korvalix::kMaxDataLength - 1));  // room for the terminating zero

    std::unique_ptr<QFile> log;
    if (parser.isSet(logOpt)) {
        log = std::make_unique<QFile>(parser.value(logOpt));
        if (!log->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return usage(QStringLiteral("cannot write %1").arg(log->fileName()));
    }
    Sensor sensor(firmware, faults, faultOn, log.get());

    QTcpServer server;
    if (parser.isSet(tcpOpt)) {
        bool ok = false;
        // Port 0 is accepted: listen then picks a free port, and serverPort() prints the one
        // chosen.
        const uint port = parser.value(tcpOpt).toUInt(&ok);
        if (!ok || port > 65535)
            return usage(QStringLiteral("--tcp needs a port number 0..65535"));
        if (!server.listen(QHostAddress::LocalHost, quint16(port))) {
            std::fprintf(stderr, "sensor_sim: cannot listen on 127.0.0.1:%u: %s\n", port,
                         server.errorString().toLocal8Bit().constData());
            return 1;
        }
        // The lambda captures server, sensor and parser by reference; all of them live until
        // exec() returns.
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            // Takes every pending connection, since one signal may stand for several.
            while (QTcpSocket* socket = server.nextPendingConnection())
                new TcpPeer(sensor, socket, parser.isSet(floodOpt));  // deletes itself when the conversation ends
        });
        printLine(QStringLiteral("TCP 127.0.0.1 %1").arg(server.serverPort()));
    }

    std::unique_ptr<PtyPeer> pty;
    if (parser.isSet(ptyOpt)) {
        pty = std::make_unique<PtyPeer>(sensor, parser.isSet(floodOpt));
        const QString path = pty->open();
        if (path.isEmpty())
            return 1;
        // The COM number is 300 plus the pts number: "/dev/pts/4" gives "COM 304".
        const int n = path.section(QLatin1Char('/'), -1).toInt();
        printLine(QStringLiteral("PTY %1 COM %2").arg(path).arg(300 + n));
    }
    return QCoreApplication::exec();
}
