#include "gui/panels/upload_journal.h"

#include "gui/panels/controls.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "link/com_ports.h"
#include "link/sensor_link.h"
#include "records/file_hash.h"

#include <algorithm>

namespace korvalix {

namespace {

RecordedFile Recorded(const std::string& path)
{
    return {path, FileSha256(path)};
}

std::string LinkText(const SensorLink& link)
{
    const ConnectionSettings& c = link.settings;
    if (c.ComProtocol == kProtocolTcp)
        return c.ServerAddress + ":" + c.PortNumberText;
    return ComPortDevice(c.ComPort).toStdString() + " (COM" + std::to_string(c.ComPort) + ")";
}

void FillFromPanels(JournalRecord& r)
{
    const AppState& s = app();
    ui::Panel& main = *s.mainPanel;
    r.program = ProgramWithVersion("korvalix");
    r.firmware = s.link ? s.link->conn.FirmwareString : std::string();
    r.model = s.modelCode;
    r.link = s.link ? LinkText(*s.link) : std::string();
    r.channels = std::min<int>(s.layout.ChannelCount, kMaxChannels);
    switch (s.coefficientSource) {
        case AppState::CoefficientSource::DataFile: {
            r.source = "data_file";
            r.dataFile = Recorded(s.coefficientFile);
            FitDegrees degrees{};
            for (int k = 0; k < r.channels; ++k)
                degrees[k] = s.dataPages[k]->intValue(ctl::POTENCY);
            r.degrees = degrees;
            break;
        }
        case AppState::CoefficientSource::EquationFile:
            r.source = "equation_file";
            r.equationFile = Recorded(s.coefficientFile);
            break;
        case AppState::CoefficientSource::Panel:
            r.source = "panel";
            break;
    }
    for (int k = 0; k < kMaxChannels; ++k)
        for (int j = 0; j < 5; ++j)
            r.coefficients[k][j] = main.doubleValue(ctl::coeff(j, k));
    r.setPointTemperature = static_cast<std::uint16_t>(main.intValue(ctl::SETPOINT_TEMP));
    for (int k = 0; k < kMaxChannels; ++k)
        r.setPointValues[k] = static_cast<std::uint16_t>(main.intValue(ctl::setPointValue(k)));
}

}  // namespace

std::string ProgramJournalPath()
{
    return app().journalPath;
}

JournalRecord UploadRecordAtPress(const ChannelLayout& layout, const CfTables& cf, bool tablesComputed)
{
    JournalRecord record;
    FillFromPanels(record);
    record.channels = std::min<int>(layout.ChannelCount, kMaxChannels);
    record.tablesComputed = tablesComputed;
    record.cf = cf;
    record.cfEntries = layout.CfSendCount;
    record.tablesTotal = record.channels;
    if (tablesComputed) {
        DriftFigures figures = DriftFiguresOf(app().drift, true);
        record.drift = figures.drift;
        record.suspectEntries = figures.suspectEntries;
    }
    return record;
}

void JournalUpload(JournalRecord record, UploadResult result, const std::string& reason, int tablesWritten)
{
    record.result = result;
    record.reason = reason;
    record.tablesWritten = tablesWritten;
    record.time = JournalTimeNow();
    app().lastUpload = {record.time, UploadResultName(result), reason};

    const std::string path = ProgramJournalPath();
    std::string why;
    if (AppendJournalRecord(path, std::move(record), &why) != 0)
        ui::messagePopup(QStringLiteral("ATTENTION!"),
                         QStringLiteral("The record of this upload could not be written to the journal \"%1\": %2.")
                             .arg(QString::fromStdString(path), QString::fromStdString(why)));
}

}  // namespace korvalix
