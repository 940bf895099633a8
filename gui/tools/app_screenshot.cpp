// app_screenshot: the main panel as a technician sees it after a real job —
// connected to the sensor simulator, an example run loaded and fitted, the CF
// tables computed and uploaded — saved as PNG for the README; with a second
// file name, the same panel again with the compensated pages in front; with a
// third, the data tab alone on channel 0's page: the degree advice beside the
// degree control, the coverage and any swing warning.
//
//   xvfb-run app_screenshot <examples folder> <output.png> [<compensated.png> [<advice.png>]] [width height]

#include "gui/panels/controls.h"
#include "gui/program/startup.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "gui/tools/program_folder.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

void Settle()
{
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fputs(
            "usage: app_screenshot <examples folder> <output.png> [<compensated.png> [<advice.png>]] "
            "[width height]\n",
            stderr);
        return 2;
    }
    const QString examples = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    const bool second = argc > 3 && QString::fromLocal8Bit(argv[3]).endsWith(QLatin1String(".png"));
    const QString compensatedOutput = second ? QString::fromLocal8Bit(argv[3]) : QString();
    const bool third = second && argc > 4 && QString::fromLocal8Bit(argv[4]).endsWith(QLatin1String(".png"));
    const QString adviceOutput = third ? QString::fromLocal8Bit(argv[4]) : QString();
    const int sizeAt = third ? 5 : second ? 4 : 3;
    const int width = argc > sizeAt + 1 ? std::atoi(argv[sizeAt]) : 790;
    const int height = argc > sizeAt + 1 ? std::atoi(argv[sizeAt + 1]) : 548;

    QProcess sim;
    sim.start(QCoreApplication::applicationDirPath() + "/sensor_sim",
              {"--tcp", "0", "--firmware", "LUMAVEX3 V3.12 (simulated sensor)"});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000))
        return 1;
    const QString port = QString::fromUtf8(sim.readLine()).split(' ').value(2).trimmed();

    QTemporaryDir dir;
    if (!korvalix::tools::PrepareProgramFolder(dir.path(), port.toInt(), true))
        return 1;

    korvalix::tools::AnswerWithFile popups;
    popups.path = examples + "/model200_three_channels.dat";
    ui::setPopupHandler(&popups);
    if (korvalix::InitApplication(dir.path().toStdString()) != 0)
        return 1;
    auto& s = korvalix::app().window;
    s.interfacePanel->hide();
    s.mainPanel->fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    s.mainPanel->setInt(ctl::SETPOINT_TEMP, 35);
    s.mainPanel->fire(ctl::SETPOINT_TEMP, ui::Event::Commit);
    s.mainPanel->fire(ctl::BTN_UPLOAD, ui::Event::Commit);
    s.mainPanel->setActiveTabPage(ctl::TAB_DATA, ctl::kAllChannelsPage);
    s.mainPanel->setActiveTabPage(ctl::TAB_CF, ctl::kAllChannelsPage);
    s.mainPanel->setSize(height, width);
    Settle();
    bool saved = s.mainPanel->widget()->grab().save(output);
    if (second) {
        s.mainPanel->setActiveTabPage(ctl::TAB_CF, 13);  // compensated, all channels
        Settle();
        saved = s.mainPanel->widget()->grab().save(compensatedOutput) && saved;
    }
    if (third) {
        s.mainPanel->setActiveTabPage(ctl::TAB_DATA, 0);
        Settle();
        QWidget* data = s.mainPanel->widget()->findChild<QWidget*>(ctl::TAB_DATA);
        saved = data && data->grab().save(adviceOutput) && saved;
    }
    std::printf("%s %s (%dx%d), upload result %s\n", saved ? "saved" : "could not save", qPrintable(output), width,
                height, qPrintable(s.mainPanel->text(ctl::UPLOAD_RESULT)));
    ui::setPopupHandler(nullptr);
    korvalix::ShutdownApplication();
    sim.kill();
    sim.waitForFinished();
    return saved ? 0 : 1;
}
