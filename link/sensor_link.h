#pragma once
// The sensor link: connection set-up over RS-232 or TCP/IP and the framed
// request/reply exchange with its waits. Qt Core/Network/SerialPort only.
//
// The exchange runs over a Transport (serial port or TCP conversation, as the
// settings choose) and is the same for both. Bytes that arrive while no
// exchange runs are read and thrown away; an exchange keeps no more than its
// reply frame, so a line that keeps talking cannot fill memory.
//
// Every wait (server connect, reply header, reply data) runs a nested event
// loop that ends when the bytes are in, at a precise deadline, or on
// shutdown(), so the panels stay live without spinning. While a wait runs,
// busy() is true and a second exchange is refused.
//
// The object must outlive any wait it runs: call shutdown() and let the
// waiting call return before destroying it.

#include "core/link_state.h"
#include "core/status.h"
#include "link/frames/frames.h"
#include "link/link_errors.h"
#include "link/serial_transport.h"
#include "link/tcp_transport.h"
#include "link/upload.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>
#include <string_view>

class QEventLoop;

namespace korvalix {

inline constexpr int kConnectTimeLimitMs = 5000;

struct SensorLinkProbe;  // the exchange tests' look at the frames (tests/link)

class SensorLink : public QObject {
    Q_OBJECT

public:
    explicit SensorLink(QObject* parent = nullptr);
    ~SensorLink() override;

    // The TIMEOUT display: the GUI writes "TIMEOUT" to both status texts and
    // shows the interface panel.
    std::function<void()> timeoutDisplay;
    // Wait cursor on (true) / off (false) around the server connect.
    std::function<void(bool)> waitCursor;

    // Where the next open() goes. Changing it closes nothing: the caller
    // closes the old line first when it must.
    void configure(const ConnectionSettings& settings) { settings_ = settings; }
    const ConnectionSettings& settings() const { return settings_; }
    // What the last open and identification achieved (open result, the TCP
    // conversation, firmware string, the code name of the last open failure).
    const LinkConnection& connection() const { return conn_; }
    const std::string& firmware() const { return conn_.FirmwareString; }

    // Opens the serial port or connects to the server, as the settings say.
    // Not done: LinkFailed with the code name of the failure ("FailedToConnect"),
    // the TIMEOUT display shown already; Busy while an exchange runs or after
    // shutdown(), nothing tried.
    Status open();
    // Asks the sensor for its firmware string (command 7); done: firmware()
    // holds the reply text. Not done: LinkFailed with LinkFaultClause(), or
    // Busy as for open().
    Status identify();

    void CloseCom();
    void DisconnectTCP();  // our own close of the conversation (shutdown, new attempt)

    // atoi of the port text: leading blanks, optional sign, leading digits; 0 when none.
    static int PortFromText(std::string_view text);
    // Baud-rate table: 9600, 19200, 38400, 57600, 115200; any other index 19200.
    static qint32 BaudRate(std::uint16_t index);

    // The time the sensor has for each reply, header and data each:
    // kReplyTimeLimit (3 s) unless set otherwise (tests of silent sensors).
    double replyTimeLimit() const { return replyTimeLimit_; }
    void setReplyTimeLimit(double seconds) { replyTimeLimit_ = seconds; }

    bool busy() const { return busy_; }
    // True while the exchange waiting for its reply is a table write.
    bool tableWriteOnLine() const { return busy_ && ex_.TxBuffer[1] == kCmdTableWrite; }
    // Ends any wait at once (it returns -1 without the TIMEOUT display) and makes
    // later exchanges and connects fail silently. For closing the main panel.
    void shutdown();
    bool isShutDown() const { return shutDown_; }

    // What the technician can do about the last failure, and the whole story
    // in words (what happened and what to check).
    std::string LinkErrorHint() const { return LinkFaultHint(fault_); }
    std::string LinkErrorMessage() const { return LinkFaultText(fault_, tcpMode(), replyTimeLimit_); }
    LinkFault lastFault() const { return fault_; }
    // The last failure as a clause, for the journal and the command line:
    // "no valid reply within 3 s"; the time limit only after it ran out.
    std::string LinkFaultClause() const;
    // Forgets the last failure (a new attempt starts).
    void clearLastError();

    bool serialOpen() const { return serial_.isOpen(); }
    // The address and port the TCP conversation is connected to, as resolved;
    // a null address while none is connected.
    QHostAddress tcpPeerAddress() const { return tcp_.peerAddress(); }
    quint16 tcpPeerPort() const { return tcp_.peerPort(); }

    // Runs the exchanges over `line` (not owned; it must outlive its use)
    // instead of the port or server the settings choose; nullptr goes back to
    // those. For tests and fuzzing with a MemoryTransport.
    void useTransport(Transport* line);

private:
    friend struct SensorLinkProbe;
    // The table sending fills the request frames and runs the exchanges.
    friend UploadOutcome SendPara(SensorLink& link, ChannelLayout layout, CfTables cf,
                                  const std::function<void(double)>& onTableAccepted, UploadTableCounts* counts);

    enum class WaitEnd { Ready, TimeOver, Aborted, LinkLost };

    void InitRS232();
    void InitTCP_IP();  // takes TcpPort from PortNumberText first
    // One exchange of the first frameLength bytes of TxBuffer; 1 or -1.
    int DataExchange(int frameLength);
    int GetHeaderFrame();
    int GetDataFrame();
    int CheckHeaderCRC();
    void SetTimeout();
    // Firmware-string request (command 7); on 1 FirmwareString holds the reply text.
    int RequestFirmwareString();

    bool tcpMode() const { return settings_.ComProtocol == kProtocolTcp; }
    Transport& line();
    void attach(Transport& line);
    WaitEnd waitForReply(std::size_t needed);
    bool replyBytesIn();
    void collectReply();
    void runWait(int timeoutMs);
    void endWait();
    int connectToServer();
    void failSerialOpen(int code, LinkFault fault);
    void failSerialOpen(QSerialPort::SerialPortError error, const QString& device);
    bool reopenLostSerial();

    void onBytesArrived(Transport& from);
    void onLineLost(Transport& from);
    void onTcpError(QAbstractSocket::SocketError error);

    ConnectionSettings settings_;
    LinkConnection conn_;
    ExchangeFields ex_;
    SerialTransport serial_;
    TcpTransport tcp_;
    Transport* substitute_ = nullptr;    // see useTransport()
    Transport* exchangeLine_ = nullptr;  // the line of the exchange in progress, if any
    QTimer deadline_;
    QEventLoop* loop_ = nullptr;  // the wait in progress, if any
    std::size_t need_ = 0;        // bytes of the reply the current wait is after, from its start
    double replyTimeLimit_ = kReplyTimeLimit;
    bool busy_ = false;
    bool shutDown_ = false;
    bool linkLost_ = false;  // the far end went away during the exchange
    bool connecting_ = false;
    QAbstractSocket::SocketError connectError_ = QAbstractSocket::UnknownSocketError;
    bool connectFailed_ = false;
    std::uint32_t lastHandle_ = 0;
    LinkFault fault_ = LinkFault::None;
};

}  // namespace korvalix
