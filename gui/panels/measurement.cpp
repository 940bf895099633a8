#include "gui/panels/measurement.h"

#include "analysis/job.h"
#include "gui/panels/controls.h"
#include "gui/panels/graph_pages.h"
#include "gui/panels/job_view.h"
#include "gui/panels/main_menu.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "records/job_record.h"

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
    // The graphs keep views of the table's rows: none may show them while it is read into.
    DeletePlotDataGraph();
    DeletePlotCompGraph();
    s.table->RowCount = 0;
    const JobResult result = LoadDataFile(s.job, s.dataFilePath, s.job.model, s.job.degrees);
    s.cfPagesShown = false;
    if (!result.done()) {
        // A file that cannot be opened says nothing; one that is no data file says why.
        if (result.status != JobStatus::OpenFailed)
            ui::messagePopup(QStringLiteral("ATTENTION!"), QString::fromStdString(result.text));
        s.tlPagesShown = false;
        ShowJob();
        return;
    }
    // The journal and the report name the bytes the rows came from, whatever
    // the file holds later.
    HashSourceFile(s.job);
    // The data propose the set point; with fewer than three rows the one in
    // use stays, as a temperature of its own.
    if (!SetSetPoint(s.job, {true, 0}).done() && s.job.tablesCurrent)
        SetSetPoint(s.job, {false, s.job.compensation.setPoint.temperature});
    s.tlPagesShown = true;
    ShowJob();
}

void SetDegreeOfChannel(int channel, int degree)
{
    auto& s = app();
    if (channel < 0 || channel >= kMaxChannels)
        return;
    FitDegrees degrees = s.job.degrees;
    degrees[channel] = degree;
    SetDegrees(s.job, degrees);
    s.tlPagesShown = true;
    s.cfPagesShown = false;
    ShowJob();
}

void SetFitWeighting(bool even)
{
    auto& s = app();
    const FitWeighting weighting = even ? FitWeighting::Even : FitWeighting::Rows;
    if (weighting == s.job.weighting)
        return;
    const bool refit = s.job.rowsInUse() != nullptr;
    SetWeighting(s.job, weighting);
    if (refit) {
        s.tlPagesShown = true;
        s.cfPagesShown = false;
    }
    ShowJob();
}

void CalcCurves()
{
    app().tlPagesShown = true;
    ShowJob();
}

void CalcSetPoint(unsigned temperature)
{
    SetSetPoint(app().job, {false, temperature});
    ShowJob(kViewSetPointParts);
}

void CalcCfCurves()
{
    app().cfPagesShown = true;
    ShowJob(kViewSetPointParts);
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
