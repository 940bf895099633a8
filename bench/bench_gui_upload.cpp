// The upload as the technician presses it: the 32767-row monitoring file
// loaded through the real panels, set point 35 °C, then Upload pressed 21
// times against the sensor simulator over loopback TCP. A tap between the
// program and the simulator (a thread of its own, so the program's event loop
// cannot delay it) notes when each frame goes on the wire. Prints medians of
// the time from the first request to the last, to the last reply, and from
// the press to the first request (the tables computed and the panels drawn).

#include "bench/monitoring_file.h"
#include "gui/panels/controls.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "gui/program/startup.h"
#include "gui/tools/program_folder.h"
#include "tests/link/sim_process.h"

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Nanoseconds on the monotonic clock. main and the tap thread both use it, so a press time and a
// wire time can be subtracted from each other.
long long MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// Forwards one TCP conversation at a time between the program and the
// simulator and notes when requests and replies pass.
class WireTap {
public:
    // stop_ is set first. The run loop checks it at least once per 50 ms poll time-out, so the
    // thread leaves and is joined before its sockets are closed under it.
    ~WireTap()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (int fd : {listen_, client_, server_})
            if (fd >= 0)
                close(fd);
    }

    // Binds to port 0 on loopback so the system picks a free port, then reads that port back with
    // getsockname. Only after that does it start the forwarding thread. The program is given
    // port(); serverPort is where the simulator listens. Any failed step returns false, and no
    // thread is started.
    bool start(int serverPort)
    {
        serverPort_ = serverPort;
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        // length must hold the address size on entry; getsockname writes the chosen port into
        // a.sin_port.
        if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 4) != 0 ||
            getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return false;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
        return true;
    }
    int port() const { return port_; }

    // main calls this before each press, so a run's lists hold only that run's traffic.
    void clear()
    {
        std::lock_guard lock(mutex_);
        requests_.clear();
        replies_.clear();
    }
    // Returns a copy made under the lock, so the caller can read it while the tap thread keeps
    // appending.
    std::vector<long long> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<long long> replies() const
    {
        std::lock_guard lock(mutex_);
        return replies_;
    }

private:
    // write may take fewer bytes than asked, so this loops until all n have gone. It returns false
    // on an error or a zero-byte write, and the caller then drops the conversation.
    static bool WriteAll(int fd, const char* data, ssize_t n)
    {
        while (n > 0) {
            const ssize_t w = write(fd, data, static_cast<std::size_t>(n));
            if (w <= 0)
                return false;
            data += w;
            n -= w;
        }
        return true;
    }
    // Both descriptors are set to -1 after closing. poll ignores negative descriptors, so
    // afterwards only the listener is watched until the next accept.
    void closeConversation()
    {
        for (int* fd : {&client_, &server_})
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
    }
    // Each turn polls the listener, the client and the server. A new connection replaces the
    // current conversation. Otherwise each readable side is read once and forwarded to the other
    // side. The read's time is noted as a request on the client side, or a reply on the server
    // side.
    void run()
    {
        char buffer[4096];
        while (!stop_) {
            // Rebuilt each turn because client_ and server_ change whenever a conversation opens
            // or closes.
            pollfd fds[3] = {{listen_, POLLIN, 0}, {client_, POLLIN, 0}, {server_, POLLIN, 0}};
            if (poll(fds, 3, 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int accepted = accept(listen_, nullptr, nullptr);
                // Only one conversation exists at a time: a new connection from the program ends
                // the old pair before taking its place.
                closeConversation();
                client_ = accepted;
                server_ = socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(static_cast<std::uint16_t>(serverPort_));
                const int one = 1;
                // TCP_NODELAY on both legs stops Nagle's algorithm from holding back small frames,
                // which would add delay to the times noted.
                setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                setsockopt(server_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                // If the simulator cannot be reached, the accepted client is closed as well, so
                // the program sees its line drop.
                if (connect(server_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
                    closeConversation();
                // The revents for the other two slots belong to descriptors polled before this
                // conversation began, so they are not used this turn.
                continue;
            }
            for (int side = 1; side <= 2; ++side) {
                // POLLHUP and POLLERR are included so that a closed side is still read. The read
                // returns n <= 0, which ends the conversation.
                if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const int from = side == 1 ? client_ : server_, to = side == 1 ? server_ : client_;
                const ssize_t n = read(from, buffer, sizeof buffer);
                // Taken as soon as the read returns, before forwarding, so it marks when the bytes
                // arrived from that side.
                const long long now = MonotonicNs();
                // break: after closeConversation, the other slot's revents refer to descriptors
                // that are now closed.
                if (n <= 0 || !WriteAll(to, buffer, n)) {
                    closeConversation();
                    break;
                }
                // One timestamp is noted per read, not per protocol frame. A frame split over two
                // reads counts twice, and frames joined in one read count once.
                std::lock_guard lock(mutex_);
                (side == 1 ? requests_ : replies_).push_back(now);
            }
        }
    }

    std::thread thread_;
    // Atomic because the destructor writes it on the main thread while run reads it on the tap
    // thread.
    std::atomic<bool> stop_{false};
    // -1 marks a descriptor that is closed or not yet opened. port_ is the tap's own listening
    // port; serverPort_ is the simulator's port.
    int listen_ = -1, client_ = -1, server_ = -1, port_ = 0, serverPort_ = 0;
    // mutable so the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<long long> requests_, replies_;
};

// Answers the file dialog with the data file and confirms every question.
class Answers : public korvalix::tools::AnswerWithFile {
public:
    // Every question is answered yes, so no dialog halts a press partway.
    bool confirm(const QString&, const QString&) override { return true; }
};

// Returns the middle element after sorting; with 21 values that is index 10. v must not be empty.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace korvalix;
    // Keeps a platform already named in QT_QPA_PLATFORM and falls back to offscreen otherwise. It
    // has to be set before QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    test::SimProcess sim;
    if (!sim.start({"--firmware", "LUMAVEX3 V3.12 (simulated sensor)"}, true, false)) {
        std::fprintf(stderr, "bench_gui_upload: the simulator did not start: %s\n", qPrintable(sim.error()));
        return 1;
    }
    WireTap tap;
    QTemporaryDir dir;
    // The program folder is given the tap's port, not the simulator's, so every exchange passes
    // through the tap.
    if (!tap.start(sim.tcpPort()) || !tools::PrepareProgramFolder(dir.path(), tap.port(), true))
        return 1;
    Answers popups;
    popups.path = dir.filePath("monitoring.dat");
    // The file dialog will be answered with this path, which holds kTableRows rows.
    bench::WriteMonitoringFile(popups.path.toStdString(), kTableRows);
    ui::setPopupHandler(&popups);
    if (InitApplication(dir.path().toStdString()) != 0)
        return 1;
    auto& s = app().window;
    s.interfacePanel->hide();
    QWidget* window = s.mainPanel->widget();
    window->resize(1280, 800);
    // Runs pending events, then grab() renders the main panel. Queued work and a full draw are
    // therefore finished before a timing starts.
    const auto paint = [&] {
        QApplication::processEvents();
        window->grab();
    };
    // Load, set point and table calculation are each fired as a Commit, the way a press arrives,
    // before the check below.
    s.mainPanel->fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    s.mainPanel->setInt(ctl::SETPOINT_TEMP, 35);
    s.mainPanel->fire(ctl::SETPOINT_TEMP, ui::Event::Commit);
    s.mainPanel->fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    paint();
    // The upload needs an identified model 200 and the whole file loaded. The status text printed
    // on failure helps tell which of the two went wrong.
    if (app().workbench.job().model != 200 || app().workbench.table().RowCount != kTableRows) {
        std::fprintf(stderr, "bench_gui_upload: no sensor of model 200 (status \"%s\"), or the file did not load\n",
                     qPrintable(s.mainPanel->text(ctl::STATUS_TEXT)));
        return 1;
    }

    std::vector<double> wire, whole, before, press;
    std::size_t frames = 0;
    for (int run = 0; run < 21; ++run) {
        paint();
        // Cleared after paint() and just before the press, so only this upload's traffic is timed.
        tap.clear();
        const long long pressed = MonotonicNs();
        // fire returns when the upload handler does; that moment gives the "press to the
        // callback's return" figure.
        s.mainPanel->fire(ctl::BTN_UPLOAD, ui::Event::Commit);
        const long long returned = MonotonicNs();
        const auto requests = tap.requests();
        const auto replies = tap.replies();
        // The figures are only kept if UPLOAD_RESULT reads SUCCESS and the tap saw traffic in both
        // directions.
        if (s.mainPanel->text(ctl::UPLOAD_RESULT) != QLatin1String("SUCCESS") || requests.empty() || replies.empty()) {
            std::fprintf(stderr, "bench_gui_upload: the upload did not succeed\n");
            return 1;
        }
        // The number of reads noted from the program in the last run; it is printed as the request
        // count.
        frames = requests.size();
        // Nanoseconds divided by 1e6 give milliseconds. For example, a first request at 2 000 000
        // ns and a last at 14 500 000 ns give 12.5 ms.
        wire.push_back((requests.back() - requests.front()) / 1e6);
        whole.push_back((replies.back() - requests.front()) / 1e6);
        // This span covers computing the tables and redrawing the pages before the first byte
        // leaves.
        before.push_back((requests.front() - pressed) / 1e6);
        press.push_back((returned - pressed) / 1e6);
    }
    std::printf(
        "gui_upload: three tables of the 32767-row monitoring file to the simulator over loopback TCP, "
        "%zu requests, 21 runs, medians\n",
        frames);
    std::printf("  first to last request on the wire   %6.2f ms (min %.2f, max %.2f) [target <= 15 ms]\n", Median(wire),
                *std::min_element(wire.begin(), wire.end()), *std::max_element(wire.begin(), wire.end()));
    std::printf("  first request to last reply         %6.2f ms\n", Median(whole));
    std::printf("  press to first request              %6.2f ms (tables computed, pages redrawn)\n", Median(before));
    std::printf("  press to the callback's return      %6.2f ms\n", Median(press));
    ui::setPopupHandler(nullptr);
    ShutdownApplication();
    ReleaseAppState();  // the link's sockets go before the application object
    return 0;
}
