// Start-up as the technician meets it: from starting the process to the main
// panel drawn, with a simulated sensor on the line (the start identifies it),
// and the resident memory then. Each run is a process of its own, started
// the way the program starts (the same application object, icon and start-up
// code); prints medians.
//   bench_gui_start        (offscreen unless QT_QPA_PLATFORM names a platform,
//                           so under xvfb-run -a with QT_QPA_PLATFORM=xcb: X11)

#include "bench/resident_memory.h"
#include "gui/panels/controls.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "gui/program/startup.h"
#include "gui/tools/program_folder.h"
#include "tests/link/sim_process.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

long long MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// Notes the end of the main panel's first paint (the call queued from inside
// it runs once the paint is done).
class FirstPaint : public QObject {
public:
    long long doneNs = 0;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (!seen_ && e->type() == QEvent::Paint && watched->objectName() == ctl::MAINPANEL) {
            seen_ = true;
            QTimer::singleShot(0, this, [this] {
                doneNs = MonotonicNs();
                if (QCoreApplication::instance())
                    QTimer::singleShot(300, qApp, [] { QCoreApplication::exit(0); });
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

// One start of the program in `folder`: prints when its main panel was drawn
// and the resident memory then and 0.3 s later.
int Child(int argc, char** argv, const char* folder)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    const auto application = ui::createApplication(appArgc, argv, QStringLiteral("org.korvalix.Korvalix"),
                                                   QStringLiteral(":/korvalix/korvalix.svg"));
    (void)argc;
    QCoreApplication::setApplicationName(QStringLiteral("korvalix"));
    FirstPaint paint;
    application->installEventFilter(&paint);
    if (korvalix::InitApplication(folder) < 0)
        return 1;
    double drawnMb = 0;
    if (!paint.doneNs)
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
    const int status = ui::runUserInterface();
    drawnMb = korvalix::bench::ResidentMegabytes();
    std::printf("%lld %.1f\n", paint.doneNs, drawnMb);
    std::fflush(stdout);
    korvalix::ShutdownApplication();
    korvalix::ReleaseAppState();
    return paint.doneNs ? status : 1;
}

struct Run {
    double ms = 0, mb = 0;
};

Run Start(const char* self, const std::string& folder)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* args[] = {self, "--child", folder.c_str(), nullptr};
    pid_t pid = 0;
    const long long start = MonotonicNs();
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, const_cast<char**>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    Run run;
    if (spawned == 0) {
        char line[128] = {};
        std::FILE* f = fdopen(out[0], "r");
        long long drawn = 0;
        if (f && std::fgets(line, sizeof line, f) && std::sscanf(line, "%lld %lf", &drawn, &run.mb) == 2 && drawn)
            run.ms = (drawn - start) / 1e6;
        if (f)
            std::fclose(f);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            run.ms = 0;
    } else {
        close(out[0]);
    }
    return run;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return Child(argc, argv, argv[2]);

    QCoreApplication application(argc, argv);
    korvalix::test::SimProcess sim;
    if (!sim.start({"--firmware", "LUMAVEX3 V3.12 (simulated sensor)"}, true, false)) {
        std::fprintf(stderr, "bench_gui_start: the simulator did not start: %s\n", qPrintable(sim.error()));
        return 1;
    }
    QTemporaryDir dir;
    if (!korvalix::tools::PrepareProgramFolder(dir.path(), sim.tcpPort(), true))
        return 1;
    const std::string folder = dir.path().toStdString();
    Start(argv[0], folder);  // files and libraries in the page cache
    std::vector<double> ms, mb;
    for (int i = 0; i < 15; ++i) {
        const Run run = Start(argv[0], folder);
        if (run.ms <= 0) {
            std::fprintf(stderr, "bench_gui_start: a start failed\n");
            return 1;
        }
        ms.push_back(run.ms);
        mb.push_back(run.mb);
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    std::printf("gui_start: process started to main panel drawn, the simulated sensor identified (%s, 15 runs)\n",
                platform.isEmpty() ? "offscreen" : platform.constData());
    std::printf("  median %.0f ms (min %.0f, max %.0f) [target <= 400 ms]\n", Median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
    std::printf("  resident memory 0.3 s after: median %.1f MB [target <= 70 MB]\n", Median(mb));
    return 0;
}
