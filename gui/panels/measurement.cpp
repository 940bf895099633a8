#include "gui/panels/measurement.h"

#include "analysis/job.h"
#include "gui/panels/controls.h"
#include "gui/panels/main_menu.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"

#include <QFileInfo>

#include <algorithm>

namespace korvalix {

namespace {

struct WaitCursor {
    WaitCursor() { ui::setWaitCursor(true); }
    ~WaitCursor() { ui::setWaitCursor(false); }
};

// The channel of a data page; -1 for any other panel.
int ChannelOfDataPage(const ui::Panel* page)
{
    const auto& pages = app().dataPages;
    for (int k = 0; k < kMaxChannels; ++k)
        if (pages[k] == page)
            return k;
    return -1;
}

}  // namespace

std::string DialogFolderOf(const std::string& rememberedPath)
{
    return QFileInfo(QString::fromStdString(rememberedPath)).absolutePath().toStdString();
}

void ReadDataFromFile()
{
    auto& s = app();
    const JobResult result = s.workbench.loadDataFile(s.dataFilePath);
    // A file that cannot be opened says nothing; one that is no data file says why.
    if (!result.done() && result.status != JobStatus::OpenFailed)
        ui::messagePopup(QStringLiteral("ATTENTION!"), QString::fromStdString(result.text));
}

void SetDegreeOfChannel(int channel, int degree)
{
    auto& s = app();
    if (channel < 0 || channel >= kMaxChannels)
        return;
    FitDegrees degrees = s.job.degrees;
    degrees[channel] = degree;
    s.workbench.setDegrees(degrees);
}

void SetFitWeighting(bool even)
{
    app().workbench.setWeighting(even ? FitWeighting::Even : FitWeighting::Rows);
}

void CalcCurves()
{
    app().workbench.showCurves();
}

void CalcSetPoint(unsigned temperature)
{
    app().workbench.setSetPoint({false, temperature});
}

void CalcCfCurves()
{
    app().workbench.showTables();
}

KORVALIX_CALLBACK(CBF_LoadDataFile)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    auto& s = app();
    ui::FileRequest request;
    request.startDir = s.dataFilePath.empty() && !LastDataFolder().isEmpty()
                           ? LastDataFolder()
                           : QString::fromStdString(DialogFolderOf(s.dataFilePath));
    request.defaultName = QStringLiteral("*.dat");
    request.filter = QStringLiteral("*.dat");
    request.title = QStringLiteral("Data File");
    const ui::FileAnswer answer = ui::fileSelectPopup(request);
    // A cancelled dialog keeps the remembered path, the table and the graphs.
    if (answer.result != 1)
        return 0;
    s.dataFilePath = answer.path.toStdString();
    s.mainPanel->setActiveTabPage(ctl::TAB_DATA, ctl::kAllChannelsPage);
    WaitCursor busy;
    ReadDataFromFile();
    if (s.job.rowsInUse())
        NoteDataFileLoaded(s.dataFilePath);
    return 0;
}

KORVALIX_CALLBACK(CBF_EditPotence)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit)
        SetDegreeOfChannel(ChannelOfDataPage(e.panel), e.panel->intValue(e.control));
    return 0;
}

KORVALIX_CALLBACK(CBF_ButtonCalcCurves)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit)
        CalcCurves();
    return 0;
}

KORVALIX_CALLBACK(CBF_ButtonCalcCalib)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit)
        CalcCfCurves();
    return 0;
}

KORVALIX_CALLBACK(CBF_EditTemp)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit)
        CalcSetPoint(static_cast<unsigned>(std::max(0, e.panel->intValue(e.control))));
    return 0;
}

}  // namespace korvalix
