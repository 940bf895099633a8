#include "gui/panels/measurement.h"

#include "analysis/compensation.h"
#include "analysis/curves.h"
#include "analysis/data_reader.h"
#include "analysis/fit.h"
#include "gui/panels/controls.h"
#include "gui/panels/graph_pages.h"
#include "gui/panels/main_menu.h"
#include "gui/panels/residual_drift_view.h"
#include "gui/panels/sensor_selector.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"

#include <QFileInfo>

#include <algorithm>

namespace korvalix {

namespace {

void ReadCoefficientFields(FitCoefficients& out)
{
    for (int k = 0; k < kMaxChannels; ++k)
        for (int j = 0; j < 5; ++j)
            out[k][j] = app().mainPanel->doubleValue(ctl::coeff(j, k));
}

void WriteCoefficientFields(const FitCoefficients& in)
{
    for (int k = 0; k < kMaxChannels; ++k)
        for (int j = 0; j < 5; ++j)
            app().mainPanel->setDouble(ctl::coeff(j, k), in[k][j]);
}

struct WaitCursor {
    WaitCursor() { ui::setWaitCursor(true); }
    ~WaitCursor() { ui::setWaitCursor(false); }
};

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
    const DataFileResult result = ReadDataFile(s.dataFilePath, s.modelCode, s.layout, *s.table);
    switch (result.status) {
        case DataFileResult::Status::OpenFailed:
            ClearResidualDrift();
            return;
        case DataFileResult::Status::NotRegularFile:
        case DataFileResult::Status::NoDateLine:
        case DataFileResult::Status::NoDataRows:
        case DataFileResult::Status::BadToken:
            ui::messagePopup(QStringLiteral("ATTENTION!"), QString::fromStdString(result.message));
            ClearResidualDrift();
            return;
        case DataFileResult::Status::Loaded:
            break;
    }
    PlotDataFile();
    GetTLFromDataFile();
}

void GetTLFromDataFile()
{
    auto& s = app();
    FitDegrees degrees{};
    for (int k = 0; k < std::min<int>(s.layout.ChannelCount, kMaxChannels); ++k)
        degrees[k] = s.dataPages[k]->intValue(ctl::POTENCY);
    FitAtDegrees(*s.table, s.layout, degrees, s.fit);
    WriteCoefficientFields(s.fit);
    const bool fromData = s.table->RowCount > 0;
    s.coefficientSource = fromData ? AppState::CoefficientSource::DataFile : AppState::CoefficientSource::Panel;
    s.coefficientFile = fromData ? s.dataFilePath : std::string();
    CalcCurves();
    PlotFitOverlay();
    ShowResidualDrift();
}

void CalcCurves()
{
    auto& s = app();
    ReadCoefficientFields(s.fit);
    CalcTlCurves(s.fit, s.tl);
    DeletePlotTLGraph();
    PlotTlCurves();
}

void CalcSetPoint()
{
    auto& s = app();
    const auto field = static_cast<std::uint16_t>(s.mainPanel->intValue(ctl::SETPOINT_TEMP));
    const SetPoint setPoint = SetPointFor(s.tl, field);
    if (setPoint.temperature != field)
        s.mainPanel->setInt(ctl::SETPOINT_TEMP, setPoint.temperature);
    for (int k = 0; k < kMaxChannels; ++k)
        s.mainPanel->setInt(ctl::setPointValue(k), setPoint.values[k]);
    MarkSetPoint();
    ShowSetPointWarning();
}

void CalcCfCurves()
{
    auto& s = app();
    CalcSetPoint();
    SetPointValues values{};
    for (int k = 0; k < kMaxChannels; ++k)
        values[k] = static_cast<std::uint16_t>(s.mainPanel->intValue(ctl::setPointValue(k)));
    CalcCfTables(s.tl, values, s.layout.ChannelCount, s.cf);
    DeletePlotCFGraph();
    PlotCfTables();
    ShowResidualDrift();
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
    DeletePlotDataGraph();
    DeletePlotTLGraph();
    DeletePlotCFGraph();
    s.mainPanel->setActiveTabPage(ctl::TAB_DATA, ctl::kAllChannelsPage);
    WaitCursor busy;
    ReadDataFromFile();
    if (s.table->RowCount > 0)
        NoteDataFileLoaded(s.dataFilePath);
    return 0;
}

KORVALIX_CALLBACK(CBF_EditPotence)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    DeletePlotDataGraph();
    DeletePlotTLGraph();
    DeletePlotCFGraph();
    PlotDataFile();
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
