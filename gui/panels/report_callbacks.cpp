// File menu: Save report... writes the compensation report of the sensor on
// the panels as a PDF.

#include "analysis/compensation.h"
#include "gui/panels/controls.h"
#include "gui/panels/measurement.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "link/sensor_link.h"
#include "records/file_hash.h"
#include "report/report_pdf.h"

#include <algorithm>

namespace korvalix {

namespace {

// The report shows what an upload now would send: the curves and tables are
// computed from the panel first, as the upload button does.
ReportInput ReportFromPanels()
{
    CalcCurves();
    CalcCfCurves();
    const AppState& s = app();
    ui::Panel& main = *s.mainPanel;
    ReportInput in;
    in.program = ProgramWithVersion("korvalix");
    in.firmware = s.link ? s.link->conn.FirmwareString : std::string();
    in.model = s.modelCode;
    in.channels = std::min<int>(s.layout.ChannelCount, kMaxChannels);
    in.layout = s.layout;
    switch (s.coefficientSource) {
        case AppState::CoefficientSource::DataFile: {
            in.source = "data_file";
            FitDegrees degrees{};
            for (int k = 0; k < in.channels; ++k)
                degrees[k] = s.dataPages[k]->intValue(ctl::POTENCY);
            in.degrees = degrees;
            break;
        }
        case AppState::CoefficientSource::EquationFile:
            in.source = "equation_file";
            break;
        case AppState::CoefficientSource::Panel:
            in.source = "panel";
            break;
    }
    if (!s.coefficientFile.empty())
        in.sourceFile = {s.coefficientFile, FileSha256(s.coefficientFile)};
    if (s.table && s.table->RowCount > 0 && s.coefficientSource == AppState::CoefficientSource::DataFile) {
        in.table = s.table.get();
        const std::int32_t* t = s.table->Int[s.layout.TempColumn].data();
        const auto [low, high] = std::minmax_element(t, t + s.table->RowCount);
        in.measuredRange = true;
        in.temperatureMin = *low;
        in.temperatureMax = *high;
    }
    in.coefficients = s.fit;
    in.tl = s.tl;
    in.setPointTemperature = static_cast<std::uint16_t>(main.intValue(ctl::SETPOINT_TEMP));
    for (int k = 0; k < kMaxChannels; ++k)
        in.setPointValues[k] = static_cast<std::uint16_t>(main.intValue(ctl::setPointValue(k)));
    in.cf = s.cf;
    in.cfEntries = s.layout.CfSendCount;
    DriftFigures figures = DriftFiguresOf(s.drift, in.table != nullptr);
    in.drift = figures.drift;
    in.suspectEntries = figures.suspectEntries;
    if (!s.lastUpload.time.empty())
        in.lastUpload = ReportUpload{s.lastUpload.time, s.lastUpload.outcome, s.lastUpload.reason};
    return in;
}

}  // namespace

KORVALIX_CALLBACK(CBF_MenuSaveReport)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    auto& s = app();
    ui::FileRequest request;
    request.startDir = QString::fromStdString(s.reportPath.empty() ? s.projectDir : DialogFolderOf(s.reportPath));
    request.defaultName = QStringLiteral("report.pdf");
    request.filter = QStringLiteral("*.pdf");
    request.title = QStringLiteral("Save report");
    request.save = true;
    const ui::FileAnswer answer = ui::fileSelectPopup(request);
    if (answer.result < 1)
        return 0;
    s.reportPath = answer.path.toStdString();
    std::string reason;
    if (WriteReportPdf(s.reportPath, ReportFromPanels(), &reason) != 0)
        ui::messagePopup(QStringLiteral("ATTENTION!"), QStringLiteral("The report \"%1\" could not be written: %2. \n"
                                                                      "A file already there keeps its former content.")
                                                           .arg(answer.path, QString::fromStdString(reason)));
    return 0;
}

}  // namespace korvalix
