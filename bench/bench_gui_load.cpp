// From the end of the file dialog to every plot drawn: a three-channel file of
// 32767 rows loaded through the real panels (read, plot, fit, TL curves, the
// residual drift and the compensated page group), then the main panel painted
// once with the compensated page in front. Then the compensated page group on
// its own: calculate CF (tables, drift, 7 compensated pages redrawn) and a
// paint. Prints the medians of several runs. First of all, the same file
// loaded 20 times from the event loop as the program takes it: resident and
// anonymous memory after loads 1, 2, 5, 10 and 20.

#include "gui/panels/controls.h"
#include "gui/program/startup.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "gui/tools/program_folder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPixmap>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// "VmRSS" or "RssAnon" of this process in MB, 0 when unknown.
double StatusMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(static_cast<qsizetype>(std::strlen(field)) + 1).trimmed().split(' ').value(0).toDouble() /
                   1024.0;
    return 0;
}

// Model 200 sensor file: 11 whole numbers per row, temperature in column 10.
void WriteRun(const QString& path, int rows)
{
    std::string text = "Temperature run\nDATE TIME CH0 CH1 CH2 C3 C4 C5 C6 C7 C8 C9 TEMP STATE\n";
    text.reserve(static_cast<std::size_t>(rows) * 80);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 3.0);
    char line[160];
    for (int r = 0; r < rows; ++r) {
        const double t = 10.0 + 70.0 * r / rows;
        std::snprintf(line, sizeof line, "2026-03-14 09:%02d:%02d %d %d %d 1 2 3 4 5 6 7 %d OK\n", r / 60 % 60, r % 60,
                      static_cast<int>(2000 - 4.0 * t + 0.02 * t * t + noise(rng)),
                      static_cast<int>(1500 + 2.5 * t + noise(rng)),
                      static_cast<int>(3000 - 0.001 * t * t * t + noise(rng)), static_cast<int>(t));
        text += line;
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.data(), static_cast<qint64>(text.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    QTemporaryDir dir;
    int closedPort = 0;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        closedPort = s.serverPort();
    }
    if (!korvalix::tools::PrepareProgramFolder(dir.path(), closedPort))
        return 1;

    korvalix::tools::AnswerWithFile popups;
    popups.path = dir.filePath("run.dat");
    WriteRun(popups.path, 32767);
    ui::setPopupHandler(&popups);
    if (korvalix::InitApplication(dir.path().toStdString()) != 0)
        return 1;
    auto& s = korvalix::app();
    s.interfacePanel->hide();
    s.mainPanel->setInt(ctl::SENSOR_SELECT, 200);
    s.mainPanel->fire(ctl::SENSOR_SELECT, ui::Event::Commit);
    QWidget* window = s.mainPanel->widget();
    window->resize(1280, 800);

    s.mainPanel->setActiveTabPage(ctl::TAB_CF, 13);  // compensated, all channels
    // Repeated loads as the program meets them: each started from the event
    // loop and followed by its turn (painting, objects given up with deleteLater).
    std::printf("gui_repeated_loads: the same 32767-row file loaded 20 times from the event loop, memory after:\n");
    double second = 0;
    int load = 0;
    bool failed = false;
    QEventLoop loop;
    std::function<void()> next = [&] {
        ++load;
        s.mainPanel->fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
        failed = failed || window->grab().isNull() || s.table->RowCount != 32767;
        if (load == 2)
            second = StatusMb("VmRSS");
        if (load == 1 || load == 2 || load == 5 || load == 10 || load == 20)
            std::printf("  load %2d: resident %.1f MB, anonymous %.1f MB\n", load, StatusMb("VmRSS"),
                        StatusMb("RssAnon"));
        if (load < 20 && !failed)
            QTimer::singleShot(50, &loop, next);
        else
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
    };
    QTimer::singleShot(0, &loop, next);
    loop.exec();
    if (failed)
        return 1;
    std::printf("  resident after load 20 minus after load 2: %+.1f MB [target: about 0]\n",
                StatusMb("VmRSS") - second);
    std::vector<double> totals, loads;
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer t;
        t.start();
        s.mainPanel->fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
        const double loaded = t.nsecsElapsed() / 1e6;
        QApplication::processEvents();
        const QPixmap picture = window->grab();  // paints the visible page with all its plots
        totals.push_back(t.nsecsElapsed() / 1e6);
        loads.push_back(loaded);
        if (picture.isNull() || s.table->RowCount != 32767)
            return 1;
    }
    std::vector<double> compensated;
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer t;
        t.start();
        s.mainPanel->fire(ctl::BTN_CALC_CF, ui::Event::Commit);
        QApplication::processEvents();
        const QPixmap picture = window->grab();
        compensated.push_back(t.nsecsElapsed() / 1e6);
        if (picture.isNull() || s.compPages[6]->graph(ctl::GRAPH)->plotCount() != 9)
            return 1;
    }
    std::sort(totals.begin(), totals.end());
    std::sort(loads.begin(), loads.end());
    std::sort(compensated.begin(), compensated.end());
    std::printf(
        "gui_load_to_plots_drawn: 3 channels x 32767 rows, median %.1f ms (callback %.1f ms, "
        "min %.1f, max %.1f) [target < 200 ms]\n",
        totals[totals.size() / 2], loads[loads.size() / 2], totals.front(), totals.back());
    std::printf(
        "gui_compensated_group_drawn: calculate CF, drift and 7 compensated pages of 3 channels x 32767 rows, "
        "painted, median %.1f ms (min %.1f, max %.1f)\n",
        compensated[compensated.size() / 2], compensated.front(), compensated.back());

    ui::setPopupHandler(nullptr);
    korvalix::ShutdownApplication();
    return 0;
}
