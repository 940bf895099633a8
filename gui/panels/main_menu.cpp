#include "gui/panels/main_menu.h"
#include "core/version.h"

#include "gui/panels/controls.h"
#include "gui/panels/file_commands.h"
#include "gui/panels/measurement.h"
#include "gui/panels/recent_files.h"
#include "gui/panels/state.h"
#include "gui/panels/upload_journal.h"
#include "gui/platform/ui.h"

#include <QDir>
#include <QFileInfo>

namespace korvalix {

namespace {

const QString kFile = QStringLiteral("&File");
const QString kCalculate = QStringLiteral("&Calculate");
const QString kSensor = QStringLiteral("&Sensor");
const QString kHelp = QStringLiteral("&Help");
const QString kRecent = QStringLiteral("&Recent data files");

// Presses a control as the user would: its own callback gets the event.
void Press(bool onInterfacePanel, const QString& control, ui::Event event)
{
    ui::Panel* panel = onInterfacePanel ? app().interfacePanel : app().mainPanel;
    if (panel)
        panel->fire(control, event);
}

struct ButtonEntry {
    QString menu;
    QString text;
    QString shortcut;
    bool onInterfacePanel;
    QString control;
    QString name;
    QString tip;
};

void AddButtonEntry(const ButtonEntry& e)
{
    auto& s = app();
    ui::Panel* panel = e.onInterfacePanel ? s.interfacePanel : s.mainPanel;
    ui::MenuCommand command;
    command.menu = e.menu;
    command.text = e.text;
    command.shortcut = e.shortcut;
    command.name = e.name;
    command.statusTip = e.tip;
    command.followPanel = panel;
    command.followControl = e.control;
    const bool iface = e.onInterfacePanel;
    const QString control = e.control;
    command.run = [iface, control] { Press(iface, control, ui::Event::Commit); };
    s.mainPanel->addMenuCommand(command);
}

// A command of the File menu that no button stands for: the function itself.
void AddFileEntry(const QString& text, ui::Callback command, const QString& name)
{
    ui::MenuCommand entry;
    entry.menu = kFile;
    entry.text = text;
    entry.name = name;
    entry.run = [command] {
        if (app().mainPanel)
            command(ui::EventInfo{app().mainPanel, QString(), ui::Event::Commit});
    };
    app().mainPanel->addMenuCommand(entry);
}

void AddAction(const QString& menu, const QString& text, const QString& shortcut, const QString& name,
               std::function<void()> run)
{
    ui::MenuCommand command;
    command.menu = menu;
    command.text = text;
    command.shortcut = shortcut;
    command.name = name;
    command.run = std::move(run);
    app().mainPanel->addMenuCommand(command);
}

RecentPlaces& Recent()
{
    // Read once per start of the panels; the file is rewritten on every change.
    return app().recent;
}

void SaveRecent()
{
    // A recent-files list that cannot be written costs nothing but the list.
    WriteRecentPlaces(RecentPlacesFile(), Recent());
}

void RefreshRecentMenu()
{
    std::vector<ui::MenuChoice> entries;
    int number = 0;
    for (const QString& path : Recent().dataFiles) {
        ++number;
        // The number is the entry's mnemonic; an "&" in a path is text.
        QString text = QStringLiteral("&%1  %2").arg(number).arg(QString(path).replace(QLatin1Char('&'), "&&"));
        entries.push_back({text, [path] { LoadDataFileFrom(path); }});
    }
    app().mainPanel->setSubmenu(kFile, kRecent, entries);
}

bool Usable(const QString& control)
{
    const ui::Panel* main = app().mainPanel;
    return main && !main->isDimmed(control);
}

bool HasSuffix(const QString& path, const char* suffix)
{
    return QFileInfo(path).suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString LastDataFolder()
{
    return Recent().dataFolder;
}

QString LastEquationFolder()
{
    return Recent().equationFolder;
}

bool IsOpenableFile(const QString& path)
{
    return HasSuffix(path, "dat") || HasSuffix(path, "equ");
}

void OpenNamedFile(const QString& path)
{
    if (HasSuffix(path, "dat"))
        LoadDataFileFrom(path);
    else if (HasSuffix(path, "equ"))
        LoadEquationFileFrom(path);
}

QString AboutText()
{
    return QStringLiteral(
               "Korvalix %1\n"
               "Temperature compensation of colour sensors.\n\n"
               "Build: %2, Qt %3\n"
               "Settings file: %4\n"
               "Journal: %5\n"
               "Recent files: %6")
        .arg(QLatin1String(korvalix::kVersion), QLatin1String(korvalix::kBuildId), QLatin1String(qVersion()),
             QDir::toNativeSeparators(QString::fromStdString(app().settingsPath)),
             QDir::toNativeSeparators(QString::fromStdString(ProgramJournalPath())),
             QDir::toNativeSeparators(RecentPlacesFile()));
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

void NoteDataFileLoaded(const std::string& path)
{
    if (!app().mainPanel)
        return;
    AddRecentDataFile(Recent(), QString::fromStdString(path));
    SaveRecent();
    RefreshRecentMenu();
}

void NoteEquationFileUsed(const std::string& path)
{
    Recent().equationFolder = QFileInfo(QString::fromStdString(path)).absolutePath();
    SaveRecent();
}

void LoadDataFileFrom(const QString& path)
{
    if (!Usable(ctl::BTN_LOAD_DATA))
        return;
    if (!QFileInfo(path).isFile()) {
        ui::messagePopup(QStringLiteral("ATTENTION!"),
                         QStringLiteral("The data file \"%1\" is no longer there.\n"
                                        "It has been taken off the list of recent data files.")
                             .arg(path));
        Recent().dataFiles.removeAll(path);
        SaveRecent();
        RefreshRecentMenu();
        return;
    }
    const ui::FileRequestAnswer answer(path);
    Press(false, ctl::BTN_LOAD_DATA, ui::Event::Commit);
}

void LoadEquationFileFrom(const QString& path)
{
    if (!Usable(ctl::BTN_LOAD_EQU))
        return;
    const ui::FileRequestAnswer answer(path);
    Press(false, ctl::BTN_LOAD_EQU, ui::Event::Commit);
}

void InstallMainMenu()
{
    auto& s = app();
    ui::Panel& main = *s.mainPanel;
    Recent() = ReadRecentPlaces(RecentPlacesFile());

    AddButtonEntry({kFile, QStringLiteral("&Load data\u2026"), QStringLiteral("Ctrl+O"), false, ctl::BTN_LOAD_DATA,
                    QStringLiteral("MENU_LOAD_DATA"),
                    QStringLiteral("Read a data file of a temperature run and plot it")});
    AddButtonEntry({kFile, QStringLiteral("Load &equation\u2026"), QString(), false, ctl::BTN_LOAD_EQU,
                    QStringLiteral("MENU_LOAD_EQU"), QStringLiteral("Read the coefficients from an equation file")});
    AddButtonEntry({kFile, QStringLiteral("&Save equation\u2026"), QStringLiteral("Ctrl+S"), false, ctl::BTN_SAVE_EQU,
                    QStringLiteral("MENU_SAVE_EQU"), QStringLiteral("Write the coefficients into an equation file")});
    AddButtonEntry({kFile, QStringLiteral("Reset &coefficients"), QString(), false, ctl::BTN_RESET_COEFF,
                    QStringLiteral("MENU_RESET_COEFF"), QStringLiteral("Set every channel to the constant 1000")});
    main.addMenuSeparator(kFile);
    AddFileEntry(QStringLiteral("Save &report\u2026"), &CBF_MenuSaveReport, QStringLiteral("MENU_SAVE_REPORT"));
    AddFileEntry(QStringLiteral("Export CF &tables (CSV)\u2026"), &CBF_MenuExportCfCsv,
                 QStringLiteral("MENU_EXPORT_CF_CSV"));
    AddFileEntry(QStringLiteral("Export T&L curves (CSV)\u2026"), &CBF_MenuExportTlCsv,
                 QStringLiteral("MENU_EXPORT_TL_CSV"));
    AddFileEntry(QStringLiteral("Export coe&fficients (CSV)\u2026"), &CBF_MenuExportCoefficientsCsv,
                 QStringLiteral("MENU_EXPORT_COEFFICIENTS_CSV"));
    AddFileEntry(QStringLiteral("Export &graph image\u2026"), &CBF_MenuExportGraphImage,
                 QStringLiteral("MENU_EXPORT_GRAPH_IMAGE"));
    AddFileEntry(QStringLiteral("&Push journal now"), &CBF_MenuPushJournal, QStringLiteral("MENU_PUSH_JOURNAL"));
    main.addMenuSeparator(kFile);
    RefreshRecentMenu();
    main.addMenuSeparator(kFile);
    // Quitting is closing the main panel, with its questions.
    AddAction(kFile, QStringLiteral("&Quit"), QStringLiteral("Ctrl+Q"), QStringLiteral("MENU_QUIT"),
              [] { Press(false, QString(), ui::Event::Close); });

    AddButtonEntry({kCalculate, QStringLiteral("Calculate c&urves"), QStringLiteral("F5"), false, ctl::BTN_CALC_CURVES,
                    QStringLiteral("MENU_CALC_CURVES"),
                    QStringLiteral("Draw the TL curves of the coefficients below")});
    AddButtonEntry({kCalculate, QStringLiteral("Calculate &CF"), QStringLiteral("F6"), false, ctl::BTN_CALC_CF,
                    QStringLiteral("MENU_CALC_CF"),
                    QStringLiteral("Compute the compensation factors for the set-point temperature")});

    // The weighting is kept in recent.ini, never in the settings file; it is
    // dimmed with Load data (a wait for the sensor must not change the tables).
    ui::MenuCommand weighting;
    weighting.menu = kCalculate;
    weighting.text = QStringLiteral("&Even weighting over temperature");
    weighting.name = QString::fromLatin1(kMenuEvenWeighting);
    weighting.statusTip = QStringLiteral("Each temperature weighs the same in the fit, however many rows it has");
    weighting.checkable = true;
    weighting.checked = Recent().evenWeighting;
    weighting.followPanel = s.mainPanel;
    weighting.followControl = ctl::BTN_LOAD_DATA;
    weighting.run = [] {
        const bool even = app().mainPanel->isMenuChecked(QString::fromLatin1(kMenuEvenWeighting));
        SetFitWeighting(even);
        Recent().evenWeighting = even;
        SaveRecent();
    };
    main.addMenuSeparator(kCalculate);
    main.addMenuCommand(weighting);
    // No rows yet: the job only keeps it for the first file.
    s.workbench.setWeighting(Recent().evenWeighting ? FitWeighting::Even : FitWeighting::Rows);

    AddButtonEntry({kSensor, QStringLiteral("&Interface\u2026"), QString(), false, ctl::BTN_INTERFACE,
                    QStringLiteral("MENU_INTERFACE"), QStringLiteral("Choose and test the link to the sensor")});
    AddButtonEntry({kSensor, QStringLiteral("&Test connection"), QString(), true, ctl::BTN_TEST,
                    QStringLiteral("MENU_TEST_CONNECTION"),
                    QStringLiteral("Open the link with the interface settings and ask the sensor for its firmware")});
    AddButtonEntry({kSensor, QStringLiteral("&Accept interface settings"), QString(), true, ctl::BTN_ACCEPT,
                    QStringLiteral("MENU_ACCEPT"),
                    QStringLiteral("Store the interface settings a sensor has answered to")});
    AddButtonEntry({kSensor, QStringLiteral("&Upload CF"), QStringLiteral("Ctrl+U"), false, ctl::BTN_UPLOAD,
                    QStringLiteral("MENU_UPLOAD"),
                    QStringLiteral("Compute the CF tables and write them into the sensor")});

    AddAction(kHelp, QStringLiteral("&Help on controls"), QStringLiteral("F1"), QStringLiteral("MENU_HELP_CONTROLS"),
              [] { ui::messagePopup(QStringLiteral("Help on controls"), ControlsHelpText()); });
    AddAction(kHelp, QStringLiteral("&About Korvalix"), QString(), QStringLiteral("MENU_ABOUT"),
              [] { ui::messagePopup(QStringLiteral("About Korvalix"), AboutText()); });

    main.acceptFileDrops(IsOpenableFile, OpenNamedFile);
}

}  // namespace korvalix
