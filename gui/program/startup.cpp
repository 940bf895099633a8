#include "gui/program/startup.h"

#include "gui/panels/controls.h"
#include "core/program_files.h"
#include "gui/panels/graph_pages.h"
#include "gui/panels/job_view.h"
#include "gui/panels/main_menu.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"
#include "gui/panels/connection.h"
#include "gui/panels/interface_panel.h"
#include "link/sensor_link.h"
#include "gui/panels/sensor_selector.h"
#include "gui/panels/settings_panel.h"
#include "storage/accepted_link.h"
#include "storage/data_file_header.h"
#include "storage/safe_write.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace korvalix {

namespace {

// The controls of kAllNames that sit on `panel` (tab-page controls as
// "TAB#page/CTRL" on every page that holds them).
QStringList RequiredControls(ctl::Where panel)
{
    QStringList names;
    auto onPages = [&](const ctl::ControlName& tab, int pages, const ctl::ControlName& control) {
        for (int page = 0; page < pages; ++page)
            names << QStringLiteral("%1#%2/%3").arg(tab).arg(page).arg(control);
    };
    for (const ctl::ControlName& name : ctl::kAllNames) {
        const ctl::Where where = name.where();
        if (where == panel || where == ctl::Where::BothPanels)
            names << name;
        if (panel != ctl::Where::MainPanel)
            continue;
        if (where == ctl::Where::EveryPage) {
            onPages(ctl::TAB_DATA, ctl::kPagesPerTab, name);
            onPages(ctl::TAB_CF, ctl::kPagesPerTab, name);
        } else if (where == ctl::Where::ChannelDataPages) {
            onPages(ctl::TAB_DATA, kMaxChannels, name);
        }
    }
    return names;
}

}  // namespace

QStringList RequiredMainControls()
{
    return RequiredControls(ctl::Where::MainPanel);
}

QStringList RequiredInterfaceControls()
{
    return RequiredControls(ctl::Where::InterfacePanel);
}

namespace {

// A save killed before its rename leaves a temporary file beside its target:
// the settings file in the program folder, equation files in the folder of the
// remembered one (unless that still names the program folder itself).
void RemoveLeftoversOfKilledSaves(const Places& s)
{
    RemoveLeftoverTemporaries(s.projectDir);
    const std::string settingsFolder = s.settingsPath.substr(0, s.settingsPath.rfind('/'));
    if (settingsFolder != s.projectDir)
        RemoveLeftoverTemporaries(settingsFolder);
    const std::size_t slash = s.equationFilePath.rfind('/');
    if (s.equationFilePath == s.projectDir || slash == std::string::npos)
        return;
    const std::string folder = slash == 0 ? "/" : s.equationFilePath.substr(0, slash);
    if (folder != s.projectDir)
        RemoveLeftoverTemporaries(folder);
}

bool IsDataFile(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("dat"), Qt::CaseInsensitive) == 0;
}

// A data file named on the command line while no sensor has answered (none
// is set up, or the stored one is silent) is read with the model its header
// names, else with the model used last; the note on the main panel says which.
void ChooseModelWithoutSensor(const MainWindow& window, const Places& places, const LinkController& s, Workbench& bench,
                              const QStringList& files)
{
    if (!s.link->firmware().empty())
        return;  // a sensor has answered: its model stands
    const auto data = std::find_if(files.begin(), files.end(), IsDataFile);
    if (data == files.end())
        return;
    SensorModelCode model = SensorModelNamedInDataFile(data->toStdString());
    const char* why = "the model its header names";
    if (model == 0) {
        model = LastModelUsed(places.settingsPath);
        why = "the model used last";
    }
    if (model == 0)
        return;
    SelectSensorModel(window, bench, model);
    QString note = QStringLiteral("No sensor has answered: %1 was read as model %2 %3, %4.")
                       .arg(QFileInfo(*data).fileName())
                       .arg(model)
                       .arg(QString::fromLatin1(SensorModelName(model)), QLatin1String(why));
    // On a start without a sensor set up, what works without one follows.
    if (!s.sensorSetUp)
        note += QStringLiteral("\n\n") + window.mainPanel->text(ctl::NO_SENSOR_NOTE);
    window.mainPanel->setText(ctl::NO_SENSOR_NOTE, note);
    window.mainPanel->setCtrlVisible(ctl::NO_SENSOR_NOTE, true);
}

}  // namespace

void RecordStartAtClose(const Places& places, const LinkController& linkControl, const Job& job)
{
    // Nothing to do when link.ini cannot be written: the next start then
    // trusts the settings file, as for any other.
    (void)RecordSettingsStoredAtClose(places.settingsPath, !linkControl.sensorSetUp, job.model);
}

int InitApplication(const std::string& programDir, const QStringList& files)
{
    auto& state = app();
    MainWindow& s = state.window;
    Places& places = state.places;
    Workbench& bench = state.workbench;
    LinkController& linkControl = state.linkControl;
    const QString file = QString::fromStdString(FindResourceFile(programDir, kResourceFile));

    ui::LoadResult main = ui::loadPanel(file, ctl::MAINPANEL, RequiredMainControls());
    if (!main.panel) {
        std::fprintf(stderr, "korvalix: cannot load the main panel: %s\n", qPrintable(main.error));
        return -1;
    }
    ui::LoadResult iface = ui::loadPanel(file, ctl::INTERFACEPANEL, RequiredInterfaceControls());
    if (!iface.panel) {
        std::fprintf(stderr, "korvalix: cannot load the interface panel: %s\n", qPrintable(iface.error));
        return -1;
    }
    s.mainPanelOwner = std::move(main.panel);
    s.interfacePanelOwner = std::move(iface.panel);
    s.mainPanel = s.mainPanelOwner.get();
    s.interfacePanel = s.interfacePanelOwner.get();
    s.mainPanel->setTitle(QString::fromLatin1(kMainTitle));

    for (int i = 0; i < ctl::kPagesPerGroup; ++i) {
        s.dataPages[i] = s.mainPanel->tabPage(ctl::TAB_DATA, i);
        s.tlPages[i] = s.mainPanel->tabPage(ctl::TAB_DATA, ctl::kFirstTlPage + i);
        s.cfPages[i] = s.mainPanel->tabPage(ctl::TAB_CF, i);
        s.compPages[i] = s.mainPanel->tabPage(ctl::TAB_CF, i + 7);
    }
    s.mainPanel->setActiveTabPage(ctl::TAB_DATA, ctl::kAllChannelsTlPage);
    s.mainPanel->setActiveTabPage(ctl::TAB_CF, ctl::kAllChannelsPage);
    // From here on the panel follows the job.
    AttachJobView(s, places, bench);

    const ProgramPlaces found = ProgramPlacesOf(programDir);
    // A folder that cannot be made shows up as a failed save, as a read-only one always did.
    if (!found.besideProgram) {
        CreateFolders(found.settingsFolder);
        CreateFolders(found.journalFolder);
    }
    places.projectDir = found.fileFolder;
    places.settingsPath = found.settingsFile();
    places.journalPath = found.journalFile();
    InstallMainMenu(s, places, bench);

    InstallLinkDisplays(s, linkControl);
    FillComPortSelector(s, linkControl);
    LoadPanelSettings(s, places, bench);
    // The job starts with the stored degrees (read above) and set point 0;
    // every control is drawn from it.
    bench.setSetPoint({false, 0});
    DimMissingChannelPagesOfAllGroups(s, bench.job());
    SkipAbsentChannelFields(*s.mainPanel, bench.job());
    RemoveLeftoversOfKilledSaves(places);
    s.mainPanel->display();
    KeepMainPanelOnScreen(*s.mainPanel);
    GetConnectionSettingsFromFile(s, places, linkControl);
    InitConnectPanel(*s.interfacePanel);
    ConnectAtStart(s, linkControl, bench);
    ChooseModelWithoutSensor(s, places, linkControl, bench, files);
    for (const QString& file : files)
        OpenNamedFile(s, places, file);
    return 0;
}

void ShutdownApplication()
{
    auto& state = app();
    MainWindow& s = state.window;
    SensorLink& link = *state.linkControl.link;
    // Text typed without Return is committed by its field when the window
    // goes; from here on that reaches no callback.
    if (s.mainPanel)
        s.mainPanel->endCallbacks();
    if (s.interfacePanel)
        s.interfacePanel->endCallbacks();
    if (link.connection().TcpConnected != 0)
        link.DisconnectTCP();
    link.CloseCom();
    s.interfacePanel = nullptr;
    s.mainPanel = nullptr;
    s.dataPages = {};
    s.tlPages = {};
    s.cfPages = {};
    s.compPages = {};
    s.interfacePanelOwner.reset();
    s.mainPanelOwner.reset();
}

}  // namespace korvalix
