#include "link/sensor_link.h"

#include "link/com_ports.h"

#include <QEventLoop>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace korvalix {

namespace {

double monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Sets a flag for the lifetime of a scope and restores what it was.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = old_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool old_;
};

std::string cut(std::string text)
{
    if (text.size() > kMaxLinkText)
        text.resize(kMaxLinkText);
    return text;
}

}  // namespace

SensorLink::SensorLink(QObject* parent) : QObject(parent)
{
    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::PreciseTimer);
    connect(&deadline_, &QTimer::timeout, this, &SensorLink::endWait);

    attach(serial_);
    attach(tcp_);
    connect(&tcp_, &TcpTransport::socketError, this, &SensorLink::onTcpError);
    connect(&tcp_, &TcpTransport::connected, this, [this] {
        if (connecting_)
            endWait();
    });
}

SensorLink::~SensorLink()
{
    // The lines close themselves after this body; their last signals must
    // not reach a half-destroyed link.
    tcp_.disconnect(this);
    serial_.disconnect(this);
    if (substitute_)
        substitute_->disconnect(this);
}

void SensorLink::attach(Transport& line)
{
    connect(&line, &Transport::bytesArrived, this, [this, &line] { onBytesArrived(line); });
    connect(&line, &Transport::lineLost, this, [this, &line] { onLineLost(line); });
}

void SensorLink::useTransport(Transport* line)
{
    if (substitute_)
        substitute_->disconnect(this);
    substitute_ = line;
    if (substitute_)
        attach(*substitute_);
}

Transport& SensorLink::line()
{
    if (substitute_)
        return *substitute_;
    if (tcpMode())
        return tcp_;
    return serial_;
}

// ---------------------------------------------------------------- connection

int SensorLink::PortFromText(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL << 31);  // saturate
    if (negative)
        value = -value;
    return int(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

qint32 SensorLink::BaudRate(std::uint16_t index)
{
    static constexpr qint32 kRates[] = {9600, 19200, 38400, 57600, 115200};
    return index < std::size(kRates) ? kRates[index] : 19200;
}

void SensorLink::clearLastError()
{
    conn_.LastErrorText.clear();
    fault_ = LinkFault::None;
}

void SensorLink::CloseCom()
{
    if (busy_)
        return;  // the exchange in progress owns the port
    serial_.close();
}

void SensorLink::failSerialOpen(int code, LinkFault fault)
{
    conn_.OpenResult = code;
    conn_.LastErrorText = cut(SerialOpenErrorText(code));
    fault_ = fault;
    SetTimeout();
}

void SensorLink::failSerialOpen(QSerialPort::SerialPortError error, const QString& device)
{
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            failSerialOpen(kSerialNoPortFound, LinkFault::SerialMissing);
            return;
        case QSerialPort::PermissionError:
        case QSerialPort::OpenError: {
            // A device this user may read and write (root may open any) is
            // refused only because another program holds it.
            const QFileInfo info(device);
            const bool mayOpen = info.exists() && info.isReadable() && info.isWritable();
            failSerialOpen(kSerialCannotOpenPort, mayOpen ? LinkFault::SerialBusy : LinkFault::SerialPermission);
            return;
        }
        case QSerialPort::UnsupportedOperationError:
            failSerialOpen(kSerialInvalidBaudrate, LinkFault::SerialOther);
            return;
        default:
            failSerialOpen(kSerialUnknownSystemError, LinkFault::SerialOther);
            return;
    }
}

void SensorLink::InitRS232()
{
    if (busy_ || shutDown_)
        return;
    CloseCom();
    const QString device = ComPortDevice(settings_.ComPort);
    if (device.isEmpty()) {
        failSerialOpen(kSerialInvalidPortNumber, LinkFault::SerialInvalidPort);
        return;
    }
    if (const auto error = serial_.open(device, BaudRate(settings_.BaudrateIndex)); error != QSerialPort::NoError) {
        failSerialOpen(error, device);
        return;
    }
    conn_.OpenResult = 0;
    fault_ = LinkFault::None;
}

bool SensorLink::reopenLostSerial()
{
    // An adapter unplugged and plugged in again comes back under its name:
    // the next exchange opens it again instead of waiting for a reply that
    // cannot come. One that is not back is said at once. A pseudo-terminal
    // number taken over by a terminal session meanwhile is no sensor.
    if (IsTerminalSession(ComPortDevice(settings_.ComPort))) {
        failSerialOpen(kSerialNoPortFound, LinkFault::SerialMissing);
        return false;
    }
    const auto error = serial_.reopen();
    if (error == QSerialPort::NoError) {
        conn_.OpenResult = 0;
        return true;
    }
    failSerialOpen(error, ComPortDevice(settings_.ComPort));
    return false;
}

void SensorLink::DisconnectTCP()
{
    tcp_.close();
    conn_.TcpConnected = 0;
    conn_.TcpHandle = 0;
}

void SensorLink::InitTCP_IP()
{
    if (busy_ || shutDown_)
        return;
    conn_.TcpPort = PortFromText(settings_.PortNumberText);
    if (conn_.TcpConnected != 0 || !tcp_.isIdle())
        DisconnectTCP();
    if (waitCursor)
        waitCursor(true);
    const int result = connectToServer();
    if (waitCursor)
        waitCursor(false);

    conn_.OpenResult = result;
    if (result >= 0) {
        conn_.TcpConnected = 1;
        if (++lastHandle_ == 0)
            ++lastHandle_;  // 0 means no conversation
        conn_.TcpHandle = lastHandle_;
        fault_ = LinkFault::None;
        return;
    }
    conn_.TcpConnected = 0;
    if (shutDown_)
        return;  // the panel is closing: nobody to tell
    conn_.LastErrorText = cut(TcpConnectErrorText(result));
    SetTimeout();
}

int SensorLink::connectToServer()
{
    if (conn_.TcpPort <= 0 || conn_.TcpPort > 65535) {
        fault_ = LinkFault::TcpBadPort;
        return kTcpInvalidParameter;
    }
    if (settings_.ServerAddress.empty()) {
        fault_ = LinkFault::TcpHostNotFound;
        return kTcpUnableToEstablishConnection;
    }

    FlagScope busy(busy_);
    FlagScope connecting(connecting_);
    connectFailed_ = false;
    const auto start = monotonicSeconds();
    tcp_.connectToHost(QString::fromStdString(settings_.ServerAddress), quint16(conn_.TcpPort));
    while (!tcp_.isOpen() && !connectFailed_ && !shutDown_) {
        const double left = kConnectTimeLimitMs / 1000.0 - (monotonicSeconds() - start);
        if (left <= 0)
            break;
        runWait(int(std::ceil(left * 1000.0)));
    }
    if (tcp_.isOpen())
        return 0;

    const bool timedOut = !connectFailed_ && !shutDown_;
    const auto error = connectError_;
    tcp_.close();
    if (shutDown_)
        return kTcpConnectionClosed;
    if (timedOut) {
        fault_ = LinkFault::TcpTimeout;
        return kTcpTimeOutError;
    }
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            fault_ = LinkFault::TcpRefused;
            return kTcpFailedToConnect;
        case QAbstractSocket::HostNotFoundError:
            fault_ = LinkFault::TcpHostNotFound;
            return kTcpUnableToEstablishConnection;
        case QAbstractSocket::SocketTimeoutError:
            fault_ = LinkFault::TcpTimeout;
            return kTcpTimeOutError;
        case QAbstractSocket::RemoteHostClosedError:
            fault_ = LinkFault::TcpOther;
            return kTcpConnectionClosed;
        case QAbstractSocket::NetworkError:
            fault_ = LinkFault::TcpNoRoute;  // no route to the host, network unreachable
            return kTcpNetworkSubsystemNotReady;
        case QAbstractSocket::SocketResourceError:
            fault_ = LinkFault::TcpOther;
            return kTcpOutOfMemory;
        default:
            fault_ = LinkFault::TcpOther;
            return kTcpGeneralIoErr;
    }
}

void SensorLink::onTcpError(QAbstractSocket::SocketError error)
{
    if (!connecting_)
        return;  // during a conversation the disconnect is what counts
    connectError_ = error;
    connectFailed_ = true;
    endWait();
}

void SensorLink::onLineLost(Transport& from)
{
    if (connecting_ && &from == &tcp_)
        return;  // a failed attempt is reported by the connect itself
    const bool conversation = &from == &tcp_;
    if (conversation) {
        // The server ended the conversation: shown whether or not an exchange runs.
        conn_.TcpHandle = 0;
        conn_.TcpConnected = 0;
        conn_.LastErrorText = kServerClosedText;
        fault_ = LinkFault::ServerClosed;
    }
    const bool inExchange = exchangeLine_ == &from;
    if (inExchange) {
        // The reply can no longer come: end the exchange now rather than at its
        // deadline, shown here once and not again by the exchange.
        ex_.ComStatus = from.fault();
        linkLost_ = true;
        endWait();
    }
    if (conversation || inExchange)
        SetTimeout();
}

// ------------------------------------------------------------------ exchange

void SensorLink::SetTimeout()
{
    if (shutDown_)
        return;
    if (timeoutDisplay)
        timeoutDisplay();
}

void SensorLink::shutdown()
{
    shutDown_ = true;
    endWait();
}

void SensorLink::endWait()
{
    if (loop_)
        loop_->quit();
}

void SensorLink::runWait(int timeoutMs)
{
    QEventLoop loop;
    loop_ = &loop;
    deadline_.start(std::max(timeoutMs, 0));
    loop.exec();
    deadline_.stop();
    loop_ = nullptr;
}

void SensorLink::collectReply()
{
    Transport* from = exchangeLine_;
    while (from && std::size_t(ex_.RxCount) < need_ && from->bytesAvailable() > 0) {
        const qint64 n = from->read(reinterpret_cast<char*>(ex_.RxBuffer.data()) + ex_.RxCount,
                                    qint64(need_ - std::size_t(ex_.RxCount)));
        if (n <= 0)
            break;
        ex_.RxCount += std::int32_t(n);
    }
}

bool SensorLink::replyBytesIn()
{
    collectReply();
    return std::size_t(ex_.RxCount) >= need_;
}

SensorLink::WaitEnd SensorLink::waitForReply(std::size_t needed)
{
    if (loop_)
        return WaitEnd::Aborted;  // one wait at a time: a nested one would strand the outer loop
    FlagScope busy(busy_);
    need_ = std::min(needed, kFrameBufferSize);
    ex_.ExchangeStart = monotonicSeconds();
    for (;;) {
        // Bytes that are in count even when the deadline or a disconnect came
        // in the same pass of the event loop.
        if (replyBytesIn())
            return WaitEnd::Ready;
        if (shutDown_)
            return WaitEnd::Aborted;
        if (linkLost_)
            return WaitEnd::LinkLost;
        const double elapsed = monotonicSeconds() - ex_.ExchangeStart;
        if (elapsed > replyTimeLimit_)
            return WaitEnd::TimeOver;
        // One millisecond past the limit, since the time is over only when the
        // elapsed time is strictly greater.
        runWait(int(std::ceil((replyTimeLimit_ - elapsed) * 1000.0)) + 1);
    }
}

void SensorLink::onBytesArrived(Transport& from)
{
    if (&from != exchangeLine_) {
        // Nobody asked: a babbling device, a late reply, a conversation left
        // open under RS-232. It must neither pile up nor keep the program
        // busy reading it; the next request drops it.
        from.unaskedInput();
        return;
    }
    if (replyBytesIn() && loop_ && !connecting_)
        endWait();
}

int SensorLink::DataExchange(int frameLength)
{
    if (busy_ || shutDown_)
        return -1;
    Transport& line = this->line();
    if (&line == &serial_ && serial_.lostDevice() && !reopenLostSerial())
        return -1;
    FlagScope busy(busy_);
    exchangeLine_ = &line;
    linkLost_ = false;
    need_ = 0;
    ex_.RxBuffer.fill(0);
    ex_.RxCount = 0;
    ex_.ComStatus = 0;
    const auto length = qint64(std::clamp<int>(frameLength, 0, int(kFrameBufferSize)));

    // Write results are not evaluated: a lost request shows as a missing reply.
    line.clearForRequest();
    if (line.isOpen())
        line.write(reinterpret_cast<const char*>(ex_.TxBuffer.data()), length);

    int result = GetHeaderFrame();
    if (result == 1 && ex_.RxDataLength != 0)
        result = GetDataFrame();
    // Whatever came beyond the reply is nobody's.
    exchangeLine_ = nullptr;
    line.discardInput();
    return result;
}

int SensorLink::GetHeaderFrame()
{
    const WaitEnd end = waitForReply(kHeaderSize);
    if (end == WaitEnd::Aborted || end == WaitEnd::LinkLost)
        return -1;  // shutting down, or the lost line has been shown already
    ex_.ComStatus = exchangeLine_ ? exchangeLine_->fault() : 0;
    if (end == WaitEnd::TimeOver || ex_.ComStatus > 0) {
        fault_ = LinkFault::NoReply;
        SetTimeout();
        return -1;
    }
    if (CheckHeaderCRC() != 1)
        return -1;
    if (ex_.RxCommand == 0) {
        fault_ = LinkFault::BadReply;
        SetTimeout();
        return -1;
    }
    return 1;
}

int SensorLink::GetDataFrame()
{
    // Data that cannot fit behind the header can never be verified: fail now
    // instead of reading past RxBuffer or waiting for the deadline.
    if (ex_.RxDataLength > kMaxDataLength) {
        fault_ = LinkFault::BadReply;
        SetTimeout();
        return -1;
    }
    const std::size_t length = ex_.RxDataLength;
    const WaitEnd end = waitForReply(kHeaderSize + length);
    if (end == WaitEnd::Aborted || end == WaitEnd::LinkLost)
        return -1;
    ex_.ComStatus = exchangeLine_ ? exchangeLine_->fault() : 0;
    if (end == WaitEnd::TimeOver || ex_.ComStatus > 0 ||
        crc8Update(ex_.RxBuffer.data(), kHeaderSize, length, kCrc8Table) != ex_.RxDataCrc) {
        fault_ = end == WaitEnd::TimeOver || ex_.ComStatus > 0 ? LinkFault::NoReply : LinkFault::BadReply;
        SetTimeout();
        return -1;
    }
    return 1;
}

int SensorLink::CheckHeaderCRC()
{
    const std::uint8_t* h = ex_.RxBuffer.data();
    if (!CheckHeaderBytes(h)) {
        fault_ = LinkFault::BadReply;
        SetTimeout();
        return -1;
    }
    ex_.RxCommand = h[1];
    ex_.RxDataLength = HeaderDataLength(h);
    ex_.RxDataCrc = h[6];
    return 1;
}

int SensorLink::RequestFirmwareString()
{
    if (busy_ || shutDown_)
        return -1;
    FillTxBuf(ex_, kCmdFirmwareString, 0, 0);
    const int result = DataExchange(int(kHeaderSize));
    if (result != 1)
        return result;
    // RxBuffer was cleared before the exchange, so the text ends at the first
    // zero at the latest at the end of the data area.
    const std::uint8_t* text = ex_.RxBuffer.data() + kHeaderSize;
    const std::size_t length = std::find(text, text + kMaxDataLength, 0) - text;
    conn_.FirmwareString.assign(reinterpret_cast<const char*>(text), std::min(length, kMaxLinkText));
    return 1;
}

Status SensorLink::open()
{
    if (busy_ || shutDown_)
        return Status::Failed(Failure::Busy, "the link is busy");
    if (tcpMode())
        InitTCP_IP();
    else
        InitRS232();
    if (conn_.OpenResult < 0)
        return Status::Failed(Failure::LinkFailed, conn_.LastErrorText);
    return Status::Done();
}

Status SensorLink::identify()
{
    if (busy_ || shutDown_)
        return Status::Failed(Failure::Busy, "the link is busy");
    if (RequestFirmwareString() != 1)
        return Status::Failed(Failure::LinkFailed, LinkFaultClause());
    return Status::Done();
}

std::string SensorLink::LinkFaultClause() const
{
    switch (fault_) {
        case LinkFault::ServerClosed:
            return "the sensor closed the connection";
        case LinkFault::NoReply:
            return "no valid reply within " + SecondsText(replyTimeLimit_) + " s";
        case LinkFault::BadReply:
            return "what came back was no valid reply frame (a damaged frame, noise on the line, another baud "
                   "rate, or a device that sends without pause)";
        default:
            return "the link went away during the exchange";
    }
}

}  // namespace korvalix
