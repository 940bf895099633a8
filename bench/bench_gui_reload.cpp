// The same three-channel file of 32767 rows loaded 20 times through the real
// panels, each load started from the event loop as the program takes it and
// followed by its turn (painting, objects given up with deleteLater): resident
// and anonymous memory after loads 1, 2, 5, 10 and 20. Repeated loads of one
// file should leave memory where the second load left it.

#include "bench/monitoring_file.h"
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
    korvalix::bench::WriteTemperatureRun(popups.path.toStdString(), 32767);
    ui::setPopupHandler(&popups);
    if (korvalix::InitApplication(dir.path().toStdString()) != 0)
        return 1;
    auto& s = korvalix::app().window;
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
        failed = failed || window->grab().isNull() || korvalix::app().workbench.table().RowCount != 32767;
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
    korvalix::ShutdownApplication();
    return 0;
}
