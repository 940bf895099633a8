#pragma once
// The main panel's menu bar, its shortcuts and the files dropped on it. Every
// entry that stands for a button presses that button (its own callback gets
// the event), so menu and button cannot drift apart; the File menu's other
// commands name their functions themselves (gui/panels/file_commands.h).

#include "gui/panels/main_window.h"
#include "gui/panels/places.h"
#include "gui/panels/workbench.h"

#include <QString>

#include <string>

namespace korvalix {

// Builds the menus on the main panel and accepts dropped data and equation
// files. The job takes the weighting recent.ini holds.
// The entries keep the owners they are given: the program's state, which
// outlives the panels.
void InstallMainMenu(const MainWindow& window, Places& places, Workbench& bench);

// Object name of the checkable entry Calculate > Even weighting over temperature.
inline constexpr const char* kMenuEvenWeighting = "MENU_EVEN_WEIGHTING";

// A data file was loaded: it goes to the top of the recent files.
void NoteDataFileLoaded(const MainWindow& window, Places& places, const std::string& path);
// An equation file was read or written: its folder is remembered.
void NoteEquationFileUsed(Places& places, const std::string& path);

// Loads `path` as the load data button would, without its file dialog. A
// recent file that has gone is said so and taken off the list.
void LoadDataFileFrom(const MainWindow& window, Places& places, const QString& path);
// Loads `path` as the load equation button would, without its file dialog.
void LoadEquationFileFrom(const MainWindow& window, const QString& path);

// True for a name the main panel opens: a data (.dat) or equation (.equ) file.
bool IsOpenableFile(const QString& path);
// Opens a data or equation file by name, as a file dropped on the main panel
// or named on the command line; other names are ignored.
void OpenNamedFile(const MainWindow& window, Places& places, const QString& path);

// The text of the About box and of the help on controls.
QString AboutText(const Places& places);
QString ControlsHelpText();

// The folders data and equation files were last taken from; empty when unknown.
QString LastDataFolder(const Places& places);
QString LastEquationFolder(const Places& places);

}  // namespace korvalix
