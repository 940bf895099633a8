// Link figures against the sensor simulator: CPU used while an exchange waits
// out its time-out and when the serial device goes away mid-exchange, CPU
// used by 10 s of a line that never stops sending, firmware-string round
// trips and a three-channel upload over loopback TCP.

#include "link/sensor_link.h"
#include "link/upload.h"
#include "tests/link/sim_process.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace korvalix;
using Clock = std::chrono::steady_clock;

namespace {

// User plus system CPU time of the whole process, all threads included, in seconds. The difference
// taken around an exchange is the CPU that exchange used.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Starts the simulator with args for TCP or the other line, configures the link with the
// simulator's settings for that line, and opens it. Returns false if either step fails, and the
// caller then prints no figure.
bool openLink(SensorLink& link, test::SimProcess& sim, bool tcp, const QStringList& args)
{
    if (!sim.start(args, tcp, !tcp)) {
        std::fprintf(stderr, "bench_link: %s\n", qPrintable(sim.error()));
        return false;
    }
    link.configure(sim.linkSettings(tcp));
    return link.open().ok();
}

// no-reply makes identify wait out its whole time-out. CPU divided by wall time is the share of a
// core spent waiting; for example, 5 ms of CPU over 1.0 s gives 0.5 %.
void timeoutCpu(bool tcp)
{
    test::SimProcess sim;
    SensorLink link;
    if (!openLink(link, sim, tcp, {"--fault", "no-reply"}))
        return;
    const double cpu0 = cpuSeconds();
    const auto start = Clock::now();
    // 1 when identify succeeds, -1 when it fails.
    const int result = link.identify() ? 1 : -1;
    const double wall = since(start), cpu = cpuSeconds() - cpu0;
    std::printf(
        "time-out wait (%s): result %d after %.3f s, CPU %.1f ms = %.3f %% of a core "
        "(target < 1 %%)\n",
        tcp ? "TCP" : "pty", result, wall, cpu * 1e3, 100.0 * cpu / wall);
}

void serialLineLost()
{
    test::SimProcess sim;
    SensorLink link;
    if (!openLink(link, sim, false, {"--fault", "no-reply"}))
        return;
    // A Qt timer: it can only fire while identify lets events run, and then it stops the simulator
    // 50 ms into the exchange.
    QTimer::singleShot(50, [&] { sim.stop(); });
    const double cpu0 = cpuSeconds();
    const auto start = Clock::now();
    const int result = link.identify() ? 1 : -1;
    const double wall = since(start), cpu = cpuSeconds() - cpu0;
    std::printf("serial device gone mid-exchange: result %d after %.3f s, CPU %.1f ms\n", result, wall, cpu * 1e3);
}

// 10 s of a flooding line: the first 5 s idle, the last 5 s with a
// firmware-string exchange every 500 ms.
void floodCpu(bool tcp)
{
    test::SimProcess sim;
    SensorLink link;
    if (!openLink(link, sim, tcp, {"--flood"}))
        return;
    // Spins a local event loop for ms milliseconds, so the link keeps taking in the flood
    // meanwhile.
    const auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // Measurement starts 200 ms in, once the flood is running.
    runFor(200);  // the flood is under way
    double cpu0 = cpuSeconds();
    auto start = Clock::now();
    runFor(5000);
    const double idleCpu = cpuSeconds() - cpu0, idleWall = since(start);
    cpu0 = cpuSeconds();
    start = Clock::now();
    int answered = 0, exchanges = 0;
    // Each exchange is followed by 500 ms of event loop, so about ten exchanges fit in the 5 s.
    while (since(start) < 5.0) {
        answered += link.identify().ok();
        ++exchanges;
        runFor(500);
    }
    const double busyCpu = cpuSeconds() - cpu0, busyWall = since(start);
    std::printf(
        "flooding line (%s), 10 s: idle %.1f ms CPU = %.2f %% of a core; exchanging %.1f ms CPU = %.2f %% of a "
        "core, %d of %d exchanges answered\n",
        tcp ? "TCP" : "pty", idleCpu * 1e3, 100.0 * idleCpu / idleWall, busyCpu * 1e3, 100.0 * busyCpu / busyWall,
        answered, exchanges);
}

void firmwareRoundTrips(int count)
{
    test::SimProcess sim;
    SensorLink link;
    if (!openLink(link, sim, true, {}))
        return;
    (void)link.identify();  // warm up
    int failures = 0;
    const auto start = Clock::now();
    // The average is the total divided by count; for example, 1000 exchanges in 150 ms give 0.150
    // ms each.
    for (int i = 0; i < count; ++i)
        failures += !link.identify().ok();
    const double total = since(start);
    std::printf(
        "%d firmware-string exchanges over loopback TCP: %.1f ms, %.3f ms each "
        "(target < 0.2 ms), %d failed\n",
        count, total * 1e3, total * 1e3 / count, failures);
}

void threeChannelUploads(int count)
{
    test::SimProcess sim;
    SensorLink link;
    if (!openLink(link, sim, true, {}))
        return;
    ChannelLayout layout;
    ApplySensorModel(520, layout);
    CfTables cf{};
    // Every entry of every table is set to 1024, so each run sends the same content.
    for (auto& table : cf)
        table.fill(1024);
    std::vector<double> times;
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        failures += SendPara(link, layout, cf, {}) != UploadOutcome::Success;
        times.push_back(since(start) * 1e3);
    }
    // After sorting, index size/2 is the median, front the best and back the worst; with 200 runs
    // the median is index 100.
    std::sort(times.begin(), times.end());
    std::printf(
        "three-channel upload over loopback TCP (%d runs): median %.3f ms, best %.3f ms, "
        "worst %.3f ms (target < 2 ms), %d failed\n",
        count, times[times.size() / 2], times.front(), times.back(), failures);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    timeoutCpu(true);
    timeoutCpu(false);
    serialLineLost();
    floodCpu(true);
    floodCpu(false);
    firmwareRoundTrips(1000);
    threeChannelUploads(200);
    return 0;
}
