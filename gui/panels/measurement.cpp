/*
 * Main-panel callbacks for the measurement analysis: each passes a control's commit to the
 * Workbench (a data file, a channel's degree, the set point, the weighting, showing curves or
 * tables) and draws nothing itself. Every callback ignores any event but Commit and returns 0. The
 * load callback chooses the dialog's start folder from the remembered data file or from
 * recent.ini's folder, reads the file under a wait cursor and puts it on the recent list only when
 * the job then has rows in use.
 */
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

// The cursor is restored by the destructor, on every way out of the scope.
struct WaitCursor {
    WaitCursor() { ui::setWaitCursor(true); }
    ~WaitCursor() { ui::setWaitCursor(false); }
};

// The channel of a data page; -1 for any other panel.
int ChannelOfDataPage(const MainWindow& window, const ui::Panel* page)
{
    // Pages are matched by pointer; any other panel gives -1, which SetDegreeOfChannel then
    // ignores.
    const auto& pages = window.dataPages;
    for (int k = 0; k < kMaxChannels; ++k)
        if (pages[k] == page)
            return k;
    return -1;
}

}  // namespace

// Example: "/data/run1.dat" gives "/data".
std::string DialogFolderOf(const std::string& rememberedPath)
{
    return QFileInfo(QString::fromStdString(rememberedPath)).absolutePath().toStdString();
}

void ReadDataFromFile(Workbench& bench, const std::string& path)
{
    const JobResult result = bench.loadDataFile(path);
    // A file that cannot be opened says nothing; one that is no data file says why.
    if (!result.done() && result.status != JobStatus::OpenFailed)
        ui::messagePopup(QStringLiteral("ATTENTION!"), QString::fromStdString(result.text));
}

void SetDegreeOfChannel(Workbench& bench, int channel, int degree)
{
    // An unknown channel changes nothing.
    if (channel < 0 || channel >= kMaxChannels)
        return;
    // The job's whole set of degrees is copied and passed back with one entry changed.
    FitDegrees degrees = bench.job().degrees;
    degrees[channel] = degree;
    bench.setDegrees(degrees);
}

void SetFitWeighting(Workbench& bench, bool even)
{
    bench.setWeighting(even ? FitWeighting::Even : FitWeighting::Rows);
}

void CalcCurves(Workbench& bench)
{
    bench.showCurves();
}

void CalcSetPoint(Workbench& bench, unsigned temperature)
{
    bench.setSetPoint({false, temperature});
}

void CalcCfCurves(Workbench& bench)
{
    bench.showTables();
}

KORVALIX_CALLBACK(CBF_LoadDataFile)(const ui::EventInfo& e)
{
    if (e.event != ui::Event::Commit)
        return 0;
    auto& s = app();
    Places& places = s.places;
    ui::FileRequest request;
    // With no remembered data file but a known folder in recent.ini, the dialog starts there, e.g.
    // "/runs"; otherwise in the remembered file's folder, e.g. "/x" for "/x/a.dat".
    request.startDir = places.dataFilePath.empty() && !LastDataFolder(places).isEmpty()
                           ? LastDataFolder(places)
                           : QString::fromStdString(DialogFolderOf(places.dataFilePath));
    request.defaultName = QStringLiteral("*.dat");
    request.filter = QStringLiteral("*.dat");
    request.title = QStringLiteral("Data File");
    const ui::FileAnswer answer = ui::fileSelectPopup(request);
    // A cancelled dialog keeps the remembered path, the table and the graphs.
    if (answer.result != 1)
        return 0;
    // The chosen path is remembered before it is read, so a file that fails to load is still
    // remembered.
    places.dataFilePath = answer.path.toStdString();
    s.window.mainPanel->setActiveTabPage(ctl::TAB_DATA, ctl::kAllChannelsPage);
    WaitCursor busy;
    ReadDataFromFile(s.workbench, places.dataFilePath);
    // A file that left no rows in use does not go to the top of the recent list.
    if (s.workbench.job().rowsInUse())
        NoteDataFileLoaded(s.window, places, places.dataFilePath);
    return 0;
}

KORVALIX_CALLBACK(CBF_EditPotence)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit)
        SetDegreeOfChannel(app().workbench, ChannelOfDataPage(app().window, e.panel), e.panel->intValue(e.control));
    return 0;
}

KORVALIX_CALLBACK(CBF_ButtonCalcCurves)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit)
        CalcCurves(app().workbench);
    return 0;
}

KORVALIX_CALLBACK(CBF_ButtonCalcCalib)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit)
        CalcCfCurves(app().workbench);
    return 0;
}

KORVALIX_CALLBACK(CBF_EditTemp)(const ui::EventInfo& e)
{
    if (e.event == ui::Event::Commit)
        CalcSetPoint(app().workbench, static_cast<unsigned>(std::max(0, e.panel->intValue(e.control))));
    return 0;
}

}  // namespace korvalix
