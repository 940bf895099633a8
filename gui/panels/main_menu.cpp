/*
 * Builds the main panel's menu bar, its shortcuts and its file drops. Entries that stand for a
 * button fire that button's own callback through Press, the File menu's other commands call their
 * callback directly, and Quit sends a Close event to the main panel. The recent data files and
 * folders live in places.recent: InstallMainMenu reads them from recent.ini, SaveRecent writes
 * them back after every change, and RefreshRecentMenu rebuilds the Recent submenu from that list.
 * A file opened by name reaches the load buttons' callbacks through a ui::FileRequestAnswer held
 * during the press. The menu lambdas keep references to the window, places and workbench, so all
 * three must outlive the main panel.
 */
#include "gui/panels/main_menu.h"
#include "core/version.h"

#include "gui/panels/controls.h"
#include "gui/panels/file_commands.h"
#include "gui/panels/measurement.h"
#include "gui/panels/recent_files.h"
#include "gui/panels/upload_journal.h"
#include "gui/platform/ui.h"

#include <QDir>
#include <QFileInfo>

namespace korvalix {

namespace {

// Every call for one menu passes the same constant, so its entries, separators and the Recent
// submenu name that menu by one string, mnemonic ampersand included.
const QString kFile = QStringLiteral("&File");
const QString kCalculate = QStringLiteral("&Calculate");
const QString kSensor = QStringLiteral("&Sensor");
const QString kHelp = QStringLiteral("&Help");
const QString kRecent = QStringLiteral("&Recent data files");

// Presses a control as the user would: its own callback gets the event.
void Press(const MainWindow& window, bool onInterfacePanel, const QString& control, ui::Event event)
{
    // A panel that is not there (null pointer) swallows the press, so an entry for a control on a
    // missing panel does nothing.
    ui::Panel* panel = onInterfacePanel ? window.interfacePanel : window.mainPanel;
    if (panel)
        panel->fire(control, event);
}

// One menu entry standing for a button: menu and text place it, control names the button pressed
// on the panel onInterfacePanel selects, name is the entry's object name and tip its status tip.
struct ButtonEntry {
    QString menu;
    QString text;
    QString shortcut;
    bool onInterfacePanel;
    QString control;
    QString name;
    QString tip;
};

// The entry follows the button's control, which is how it is dimmed along with that button.
void AddButtonEntry(const MainWindow& s, const ButtonEntry& e)
{
    ui::Panel* panel = e.onInterfacePanel ? s.interfacePanel : s.mainPanel;
    ui::MenuCommand command;
    command.menu = e.menu;
    command.text = e.text;
    command.shortcut = e.shortcut;
    command.name = e.name;
    command.statusTip = e.tip;
    command.followPanel = panel;
    command.followControl = e.control;
    // The flag and control name are copied into the lambda because e refers to a temporary; the
    // panel is looked up again at run time, so a panel that has gone since is skipped by Press.
    const bool iface = e.onInterfacePanel;
    const QString control = e.control;
    command.run = [&s, iface, control] { Press(s, iface, control, ui::Event::Commit); };
    // Interface-panel buttons also get their entries on the main panel's menu bar, the only one
    // built here.
    s.mainPanel->addMenuCommand(command);
}

// A command of the File menu that no button stands for: the function itself.
void AddFileEntry(const MainWindow& window, const QString& text, ui::Callback command, const QString& name)
{
    // The callback gets the event a commit on the main panel would give, with an empty control
    // name; with no main panel left at run time nothing is called.
    ui::MenuCommand entry;
    entry.menu = kFile;
    entry.text = text;
    entry.name = name;
    entry.run = [&window, command] {
        if (window.mainPanel)
            command(ui::EventInfo{window.mainPanel, QString(), ui::Event::Commit});
    };
    window.mainPanel->addMenuCommand(entry);
}

// A plain command with a run function of its own, following no control.
void AddAction(const MainWindow& window, const QString& menu, const QString& text, const QString& shortcut,
               const QString& name, std::function<void()> run)
{
    ui::MenuCommand command;
    command.menu = menu;
    command.text = text;
    command.shortcut = shortcut;
    command.name = name;
    command.run = std::move(run);
    window.mainPanel->addMenuCommand(command);
}

void SaveRecent(const Places& places)
{
    // A recent-files list that cannot be written costs nothing but the list.
    WriteRecentPlaces(RecentPlacesFile(places.settingsPath), places.recent);
}

void RefreshRecentMenu(const MainWindow& window, Places& places)
{
    // Example: with two recent files, the second entry reads "&2  /runs/a&&b.dat" for
    // /runs/a&b.dat, so 2 is the mnemonic and the ampersand shows as itself.
    std::vector<ui::MenuChoice> entries;
    int number = 0;
    for (const QString& path : places.recent.dataFiles) {
        ++number;
        // The number is the entry's mnemonic; an "&" in a path is text.
        QString text = QStringLiteral("&%1  %2").arg(number).arg(QString(path).replace(QLatin1Char('&'), "&&"));
        // The path is captured by value, so an entry keeps its file even after the list is changed
        // and rebuilt.
        entries.push_back({text, [&window, &places, path] { LoadDataFileFrom(window, places, path); }});
    }
    // The whole submenu is replaced on each call, so it always matches places.recent.dataFiles as
    // it is now.
    window.mainPanel->setSubmenu(kFile, kRecent, entries);
}

// A file opened by name keeps to the same dimming as the button it presses; false as well when the
// main panel is gone.
bool Usable(const MainWindow& window, const QString& control)
{
    const ui::Panel* main = window.mainPanel;
    return main && !main->isDimmed(control);
}

bool HasSuffix(const QString& path, const char* suffix)
{
    // Only the last suffix counts and case does not: "RUN.DAT" matches "dat", "run.dat.bak" does
    // not.
    return QFileInfo(path).suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString LastDataFolder(const Places& places)
{
    return places.recent.dataFolder;
}

QString LastEquationFolder(const Places& places)
{
    return places.recent.equationFolder;
}

// Used as the filter for files dropped on the main panel.
bool IsOpenableFile(const QString& path)
{
    return HasSuffix(path, "dat") || HasSuffix(path, "equ");
}

void OpenNamedFile(const MainWindow& window, Places& places, const QString& path)
{
    // A name with any other suffix is left alone.
    if (HasSuffix(path, "dat"))
        LoadDataFileFrom(window, places, path);
    else if (HasSuffix(path, "equ"))
        LoadEquationFileFrom(window, path);
}

QString AboutText(const Places& places)
{
    // Every path is shown with the platform's separators; the journal and recent-files paths are
    // derived from places, not stored in the text.
    return QStringLiteral(
               "Korvalix %1\n"
               "Temperature compensation of colour sensors.\n\n"
               "Build: %2, Qt %3\n"
               "Settings file: %4\n"
               "Journal: %5\n"
               "Recent files: %6")
        .arg(QLatin1String(korvalix::kVersion), QLatin1String(korvalix::kBuildId), QLatin1String(qVersion()),
             QDir::toNativeSeparators(QString::fromStdString(places.settingsPath)),
             QDir::toNativeSeparators(QString::fromStdString(ProgramJournalPath(places))),
             QDir::toNativeSeparators(RecentPlacesFile(places.settingsPath)));
}

QString ControlsHelpText()
{
    return QStringLiteral(
        "Right-click a control for its own help (sensor model selector, interface button, and the "
        "settings of the interface panel).\n"
        "Rest the pointer on a button or a graph to see what it does.\n\n"
        "Graphs: the read-out at the top right gives temperature and value under the pointer. "
        "Data and TL graphs: left click autoscales the signal axis of the group, right click goes back "
        "to 0..4100 and 0..100 \u00b0C. CF graphs: right click autoscales the CF axis. Solid lines are "
        "measured data or curves, dashed lines the fitted curves; the dotted line marks the set-point "
        "temperature.\n\n"
        "Data pages: beside each channel's degree the degree the data support (\"advice 2\"; rest the pointer on it "
        "for the cross-validation figures), how much of 0..79 \u00b0C the data leave uncovered and, in red, when the "
        "chosen degree swings outside the data. Calculate > Even weighting over temperature lets each temperature "
        "weigh the same in the fit.\n\n"
        "Shortcuts: Ctrl+O load data, Ctrl+S save equation, F5 calculate curves, F6 calculate CF, Ctrl+U "
        "upload, Ctrl+Q quit, F1 this help; a value being typed is taken before the command runs. Tab goes "
        "through the panel in reading order; Return presses the focused button. A .dat or .equ file dropped "
        "on the main panel is loaded.");
}

// Order matters: the file goes into the list, the list is written, then the menu is rebuilt from
// it. Nothing is recorded when the main panel is gone.
void NoteDataFileLoaded(const MainWindow& window, Places& places, const std::string& path)
{
    if (!window.mainPanel)
        return;
    AddRecentDataFile(places.recent, QString::fromStdString(path));
    SaveRecent(places);
    RefreshRecentMenu(window, places);
}

void NoteEquationFileUsed(Places& places, const std::string& path)
{
    // Only the folder is kept, e.g. /home/u/eq/a.equ gives /home/u/eq; there is no recent submenu
    // for equation files to refresh.
    places.recent.equationFolder = QFileInfo(QString::fromStdString(path)).absolutePath();
    SaveRecent(places);
}

void LoadDataFileFrom(const MainWindow& window, Places& places, const QString& path)
{
    // A dimmed load button also stops loading by name, before the file is even looked at.
    if (!Usable(window, ctl::BTN_LOAD_DATA))
        return;
    // A recent file that has gone is dropped from the list, every copy of it, and the list is
    // written and the menu rebuilt before returning.
    if (!QFileInfo(path).isFile()) {
        ui::messagePopup(QStringLiteral("ATTENTION!"),
                         QStringLiteral("The data file \"%1\" is no longer there.\n"
                                        "It has been taken off the list of recent data files.")
                             .arg(path));
        places.recent.dataFiles.removeAll(path);
        SaveRecent(places);
        RefreshRecentMenu(window, places);
        return;
    }
    // The answer lives until the function returns, across the press, so the load button's callback
    // gets this path without showing its file dialog.
    const ui::FileRequestAnswer answer(path);
    Press(window, false, ctl::BTN_LOAD_DATA, ui::Event::Commit);
}

void LoadEquationFileFrom(const MainWindow& window, const QString& path)
{
    // Unlike the data file, the path is not checked for existence here; the button's own callback
    // meets a missing file.
    if (!Usable(window, ctl::BTN_LOAD_EQU))
        return;
    const ui::FileRequestAnswer answer(path);
    Press(window, false, ctl::BTN_LOAD_EQU, ui::Event::Commit);
}

void InstallMainMenu(const MainWindow& s, Places& places, Workbench& bench)
{
    // The main panel must already exist: it is dereferenced without a check.
    ui::Panel& main = *s.mainPanel;
    // Read once per start of the panels; the file is rewritten on every change.
    places.recent = ReadRecentPlaces(RecentPlacesFile(places.settingsPath));

    AddButtonEntry(
        s, {kFile, QStringLiteral("&Load data\u2026"), QStringLiteral("Ctrl+O"), false, ctl::BTN_LOAD_DATA,
            QStringLiteral("MENU_LOAD_DATA"), QStringLiteral("Read a data file of a temperature run and plot it")});
    AddButtonEntry(s, {kFile, QStringLiteral("Load &equation\u2026"), QString(), false, ctl::BTN_LOAD_EQU,
                       QStringLiteral("MENU_LOAD_EQU"), QStringLiteral("Read the coefficients from an equation file")});
    AddButtonEntry(s,
                   {kFile, QStringLiteral("&Save equation\u2026"), QStringLiteral("Ctrl+S"), false, ctl::BTN_SAVE_EQU,
                    QStringLiteral("MENU_SAVE_EQU"), QStringLiteral("Write the coefficients into an equation file")});
    AddButtonEntry(s, {kFile, QStringLiteral("Reset &coefficients"), QString(), false, ctl::BTN_RESET_COEFF,
                       QStringLiteral("MENU_RESET_COEFF"), QStringLiteral("Set every channel to the constant 1000")});
    main.addMenuSeparator(kFile);
    AddFileEntry(s, QStringLiteral("Save &report\u2026"), &CBF_MenuSaveReport, QStringLiteral("MENU_SAVE_REPORT"));
    AddFileEntry(s, QStringLiteral("&Verify compensation\u2026"), &CBF_MenuVerify, QStringLiteral("MENU_VERIFY"));
    AddFileEntry(s, QStringLiteral("Export CF &tables (CSV)\u2026"), &CBF_MenuExportCfCsv,
                 QStringLiteral("MENU_EXPORT_CF_CSV"));
    AddFileEntry(s, QStringLiteral("Export T&L curves (CSV)\u2026"), &CBF_MenuExportTlCsv,
                 QStringLiteral("MENU_EXPORT_TL_CSV"));
    AddFileEntry(s, QStringLiteral("Export coe&fficients (CSV)\u2026"), &CBF_MenuExportCoefficientsCsv,
                 QStringLiteral("MENU_EXPORT_COEFFICIENTS_CSV"));
    AddFileEntry(s, QStringLiteral("Export &graph image\u2026"), &CBF_MenuExportGraphImage,
                 QStringLiteral("MENU_EXPORT_GRAPH_IMAGE"));
    AddFileEntry(s, QStringLiteral("&Push journal now"), &CBF_MenuPushJournal, QStringLiteral("MENU_PUSH_JOURNAL"));
    main.addMenuSeparator(kFile);
    // The Recent submenu sits between two separators, after the export and journal commands.
    RefreshRecentMenu(s, places);
    main.addMenuSeparator(kFile);
    // Quitting is closing the main panel, with its questions.
    AddAction(s, kFile, QStringLiteral("&Quit"), QStringLiteral("Ctrl+Q"), QStringLiteral("MENU_QUIT"),
              [&s] { Press(s, false, QString(), ui::Event::Close); });

    AddButtonEntry(
        s, {kCalculate, QStringLiteral("Calculate c&urves"), QStringLiteral("F5"), false, ctl::BTN_CALC_CURVES,
            QStringLiteral("MENU_CALC_CURVES"), QStringLiteral("Draw the TL curves of the coefficients below")});
    AddButtonEntry(s, {kCalculate, QStringLiteral("Calculate &CF"), QStringLiteral("F6"), false, ctl::BTN_CALC_CF,
                       QStringLiteral("MENU_CALC_CF"),
                       QStringLiteral("Compute the compensation factors for the set-point temperature")});

    // The weighting is kept in recent.ini, never in the settings file; it is
    // dimmed with Load data (a wait for the sensor must not change the tables).
    ui::MenuCommand weighting;
    // Entries appear in each menu in the order they are added: after a separator, below the two
    // calculate commands.
    weighting.menu = kCalculate;
    weighting.text = QStringLiteral("&Even weighting over temperature");
    // Named by the shared constant so that run can ask the panel for the entry's own check state.
    weighting.name = QString::fromLatin1(kMenuEvenWeighting);
    weighting.statusTip = QStringLiteral("Each temperature weighs the same in the fit, however many rows it has");
    weighting.checkable = true;
    // The check mark starts as recent.ini last held it.
    weighting.checked = places.recent.evenWeighting;
    weighting.followPanel = s.mainPanel;
    weighting.followControl = ctl::BTN_LOAD_DATA;
    // By the time run is called the entry already shows its new state, which is read back, passed
    // to the job, then stored and written.
    weighting.run = [&s, &places, &bench] {
        const bool even = s.mainPanel->isMenuChecked(QString::fromLatin1(kMenuEvenWeighting));
        SetFitWeighting(bench, even);
        places.recent.evenWeighting = even;
        SaveRecent(places);
    };
    main.addMenuSeparator(kCalculate);
    main.addMenuCommand(weighting);
    // No rows yet: the job only keeps it for the first file.
    bench.setWeighting(places.recent.evenWeighting ? FitWeighting::Even : FitWeighting::Rows);

    AddButtonEntry(s, {kSensor, QStringLiteral("&Interface\u2026"), QString(), false, ctl::BTN_INTERFACE,
                       QStringLiteral("MENU_INTERFACE"), QStringLiteral("Choose and test the link to the sensor")});
    // The Test connection and Accept entries press buttons on the interface panel, so they do
    // nothing while that panel is not made.
    AddButtonEntry(s,
                   {kSensor, QStringLiteral("&Test connection"), QString(), true, ctl::BTN_TEST,
                    QStringLiteral("MENU_TEST_CONNECTION"),
                    QStringLiteral("Open the link with the interface settings and ask the sensor for its firmware")});
    AddButtonEntry(
        s, {kSensor, QStringLiteral("&Accept interface settings"), QString(), true, ctl::BTN_ACCEPT,
            QStringLiteral("MENU_ACCEPT"), QStringLiteral("Store the interface settings a sensor has answered to")});
    AddButtonEntry(
        s, {kSensor, QStringLiteral("&Upload CF"), QStringLiteral("Ctrl+U"), false, ctl::BTN_UPLOAD,
            QStringLiteral("MENU_UPLOAD"), QStringLiteral("Compute the CF tables and write them into the sensor")});

    AddAction(s, kHelp, QStringLiteral("&Help on controls"), QStringLiteral("F1"), QStringLiteral("MENU_HELP_CONTROLS"),
              [] { ui::messagePopup(QStringLiteral("Help on controls"), ControlsHelpText()); });
    AddAction(s, kHelp, QStringLiteral("&About Korvalix"), QString(), QStringLiteral("MENU_ABOUT"),
              [&places] { ui::messagePopup(QStringLiteral("About Korvalix"), AboutText(places)); });

    // Only names IsOpenableFile accepts are passed on, and each goes through the same path as a
    // recent file or a load by name.
    main.acceptFileDrops(IsOpenableFile, [&s, &places](const QString& path) { OpenNamedFile(s, places, path); });
}

}  // namespace korvalix
