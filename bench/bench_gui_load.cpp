// From the end of the file dialog to every plot drawn, through the real
// panels (read, plot, fit, TL curves, the residual drift and the compensated
// page group) with the all-channels data page and the compensated page in
// front: the event loop runs until both graphs in front have painted. Then
// the whole window is grabbed once more (timed apart) to check that every
// plot can be drawn. After each load every other page
// group is brought to the front once, each showing timed on its own. Then the
// compensated page group alone: calculate CF (tables, drift, 7 compensated
// pages redrawn) and a paint. Prints medians of several runs (wall clock and
// the GUI thread's processor time) and the resident memory the file adds.
//
// Two files of 32767 rows, three channels (model 200), each measured in a
// process of its own: a temperature run of 11 columns, and the monitoring
// program's 32 columns.
//   bench_gui_load [run | monitoring]      (both when none is named)

#include "bench/monitoring_file.h"
#include "bench/resident_memory.h"
#include "gui/panels/controls.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "gui/program/startup.h"
#include "gui/tools/program_folder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGraphicsView>
#include <QPixmap>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

double Now(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wall clock and the GUI thread's processor time of several runs.
struct Times {
    std::vector<double> wall, cpu;
    void add(const std::function<void()>& step)
    {
        const double w = Now(CLOCK_MONOTONIC), c = Now(CLOCK_THREAD_CPUTIME_ID);
        step();
        cpu.push_back(Now(CLOCK_THREAD_CPUTIME_ID) - c);
        wall.push_back(Now(CLOCK_MONOTONIC) - w);
    }
    static double median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    }
    void print(const char* what) const
    {
        std::printf("  %-58s median %6.1f ms wall, %6.1f ms processor (min %.1f, max %.1f)\n", what, median(wall),
                    median(cpu), *std::min_element(wall.begin(), wall.end()),
                    *std::max_element(wall.begin(), wall.end()));
    }
};

int Measure(int argc, char** argv, bool monitoring);

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    void watch(QWidget* widget)
    {
        widget->installEventFilter(this);
        paints[widget] = 0;
    }
    bool allPainted() const
    {
        return std::all_of(paints.begin(), paints.end(), [](const auto& p) { return p.second > 0; });
    }
    void reset()
    {
        for (auto& p : paints)
            p.second = 0;
    }
    std::map<QObject*, int> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "run") == 0 || std::strcmp(argv[1], "monitoring") == 0))
        return Measure(argc, argv, std::strcmp(argv[1], "monitoring") == 0);
    int status = 0;
    for (const char* file : {"run", "monitoring"}) {
        char* args[] = {argv[0], const_cast<char*>(file), nullptr};
        pid_t pid = 0;
        int child = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, args, environ) != 0 || waitpid(pid, &child, 0) != pid ||
            !WIFEXITED(child) || WEXITSTATUS(child) != 0)
            status = 1;
    }
    return status;
}

namespace {

int Measure(int argc, char** argv, bool monitoring)
{
    using namespace korvalix;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    QTemporaryDir dir;
    int closedPort = 0;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        closedPort = s.serverPort();
    }
    if (!tools::PrepareProgramFolder(dir.path(), closedPort))
        return 1;

    tools::AnswerWithFile popups;
    popups.path = dir.filePath(monitoring ? "monitoring.dat" : "run.dat");
    const std::size_t bytes = monitoring ? bench::WriteMonitoringFile(popups.path.toStdString(), kTableRows)
                                         : korvalix::bench::WriteTemperatureRun(popups.path.toStdString(), kTableRows);
    ui::setPopupHandler(&popups);
    if (InitApplication(dir.path().toStdString()) != 0)
        return 1;
    auto& s = app().window;
    s.interfacePanel->hide();
    s.mainPanel->setInt(ctl::SENSOR_SELECT, 200);
    s.mainPanel->fire(ctl::SENSOR_SELECT, ui::Event::Commit);
    QWidget* window = s.mainPanel->widget();
    window->resize(1280, 800);
    bool painted = true;
    const auto paint = [&] {
        QApplication::processEvents();
        painted = !window->grab().isNull() && painted;  // paints what is in front, with all its plots
    };
    const auto show = [&](const QString& tab, int page) {
        return [&, tab, page] {
            s.mainPanel->setActiveTabPage(tab, page);
            paint();
        };
    };
    paint();
    Times idle;
    for (int run = 0; run < 9; ++run)
        idle.add(paint);
    const double atStart = bench::ResidentMegabytes();

    // The graphs in front while the file loads: all channels' data and compensated signal.
    PaintCounter inFront;
    for (ui::Panel* page : {s.dataPages[ctl::kAllChannelsPage], s.compPages[ctl::kAllChannelsPage]})
        inFront.watch(dynamic_cast<QGraphicsView*>(page->graph(ctl::GRAPH))->viewport());
    Times load, callback, grab, tl, cf, dataChannel, compChannel;
    double loaded = 0, everyGroup = 0;
    for (int run = 0; run < 9; ++run) {
        // In front while the file loads: all channels' data and compensated signal.
        s.mainPanel->setActiveTabPage(ctl::TAB_DATA, ctl::kAllChannelsPage);
        s.mainPanel->setActiveTabPage(ctl::TAB_CF, ctl::kFirstCompPage + ctl::kAllChannelsPage);
        paint();
        inFront.reset();
        load.add([&] {
            callback.add([&] { s.mainPanel->fire(ctl::BTN_LOAD_DATA, ui::Event::Commit); });
            // Lays out and paints what changed, as on screen, until both graphs have drawn.
            QElapsedTimer waited;
            waited.start();
            do
                QApplication::processEvents();
            while (!inFront.allPainted() && waited.elapsed() < 5000);
        });
        grab.add(paint);
        if (app().workbench.table().RowCount != kTableRows || !painted || !inFront.allPainted())
            return 1;
        if (run == 0)
            loaded = bench::ResidentMegabytes();
        tl.add(show(ctl::TAB_DATA, ctl::kAllChannelsTlPage));
        cf.add(show(ctl::TAB_CF, ctl::kAllChannelsPage));
        dataChannel.add(show(ctl::TAB_DATA, 0));
        compChannel.add(show(ctl::TAB_CF, ctl::kFirstCompPage));
        if (run == 0)
            everyGroup = bench::ResidentMegabytes();
    }

    s.mainPanel->setActiveTabPage(ctl::TAB_CF, ctl::kFirstCompPage + ctl::kAllChannelsPage);
    paint();
    Times compensated;
    for (int run = 0; run < 9; ++run)
        compensated.add([&] {
            s.mainPanel->fire(ctl::BTN_CALC_CF, ui::Event::Commit);
            paint();
        });
    if (!painted || s.compPages[ctl::kAllChannelsPage]->graph(ctl::GRAPH)->plotCount() != 9)
        return 1;

    std::printf("gui_load: %s, %d rows x %d columns (%.1f MB), three channels, window 1280 x 800, 9 runs\n",
                monitoring ? "monitoring file" : "temperature run", kTableRows, monitoring ? 32 : 11, bytes / 1e6);
    idle.print("window painted again, nothing changed");
    load.print("file chosen to every visible plot drawn [target <= 30 ms]");
    callback.print("  the callback (read, fit, plot)");
    grab.print("the whole window grabbed after it (not part of the figure)");
    tl.print("first showing after the load: TL, all channels");
    cf.print("first showing after the load: CF, all channels");
    dataChannel.print("first showing after the load: data, CH0");
    compChannel.print("first showing after the load: compensated, CH0");
    compensated.print("calculate CF with the compensated page in front");
    std::printf(
        "  resident memory: %.1f MB at start, +%.1f MB after the first load [target <= 30 MB], "
        "+%.1f MB once every group was shown\n",
        atStart, loaded - atStart, everyGroup - atStart);
    ui::setPopupHandler(nullptr);
    ShutdownApplication();
    return 0;
}

}  // namespace
