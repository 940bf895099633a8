#include "gui/panels/measurement.h"

#include "analysis/job.h"
#include "gui/panels/controls.h"
#include "gui/panels/graph_pages.h"
#include "gui/panels/job_view.h"
#include "gui/panels/main_menu.h"
#include "gui/panels/sensor_selector.h"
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

// The job's set point in the field (150 reads back as 99; a load proposes one).
void ShowSetPointInField()
{
    auto& s = app();
    const int used = s.job.compensation.setPoint.temperature;
    if (s.job.tablesCurrent && s.mainPanel->intValue(ctl::SETPOINT_TEMP) != used)
        s.mainPanel->setInt(ctl::SETPOINT_TEMP, used);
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
    InitSettingsFromSelSensor();
    const JobResult result = LoadDataFile(s.job, s.dataFilePath, s.job.model, DegreeFields());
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
    // The data propose the set point; with fewer than three rows the field's stays.
    if (!SetSetPoint(s.job, {true, 0}).done())
        SetSetPoint(s.job, {false, SetPointField()});
    s.tlPagesShown = true;
    ShowJob();
    ShowSetPointInField();
}

void GetTLFromDataFile()
{
    auto& s = app();
    SetDegrees(s.job, DegreeFields());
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
    auto& s = app();
    SetCoefficients(s.job, CoefficientFields());
    s.tlPagesShown = true;
    ShowJob();
}

void CalcSetPoint()
{
    auto& s = app();
    SetSetPoint(s.job, {false, SetPointField()});
    ShowSetPointInField();
    ShowJob(kViewSetPointParts);
}

void CalcCfCurves()
{
    auto& s = app();
    s.cfPagesShown = true;
    CalcSetPoint();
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
        GetTLFromDataFile();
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
        CalcSetPoint();
    return 0;
}

}  // namespace korvalix
