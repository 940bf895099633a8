// From the end of the file dialog to every plot drawn: a three-channel file of
// 32767 rows loaded through the real panels (read, plot, fit, TL curves, the
// residual drift and the compensated page group), then the main panel painted
// once with the compensated page in front. Then the compensated page group on
// its own: calculate CF (tables, drift, 7 compensated pages redrawn) and a
// paint. Prints the medians of several runs.

#include "gui/panels/controls.h"
#include "gui/program/startup.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "gui/tools/program_folder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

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
