#pragma once
// Where the program's own files are: the panel resource file (beside the
// program in the build tree, under the data folder once installed), the folder
// that holds the settings file and its companions, and the journal's folder.
// Both programs (the GUI and the command-line tool) ask here, so they agree.
// Plain C++ and POSIX, no widgets.

#include <functional>
#include <string>
#include <vector>

namespace korvalix {

inline constexpr const char* kResourceFile = "KorvalixV59.uir";
inline constexpr const char* kSettingsFile = "PanelSettings.cfg";
inline constexpr const char* kJournalFile = "journal.jsonl";

using PathCheck = std::function<bool(const std::string&)>;

// The places the resource file is looked for, in order: beside the program,
// then the installed data folder relative to it (<bindir>/../share/korvalix).
std::vector<std::string> ResourceFileCandidates(const std::string& programDir, const std::string& fileName);

// The first candidate for which `isFile` holds; the first candidate when none
// does, so that the error names the place a build tree would have it.
std::string FindResourceFile(const std::string& programDir, const std::string& fileName, const PathCheck& isFile);
std::string FindResourceFile(const std::string& programDir, const std::string& fileName);

// An installed program finds its panels under <prefix>/share/korvalix and
// not beside itself (a build tree has them beside the program).
bool IsInstalledProgram(const std::string& programDir, const PathCheck& isFile);

// The user's folders as the environment names them.
struct UserFolders {
    std::string xdgConfigHome;  // $XDG_CONFIG_HOME; ignored unless absolute
    std::string xdgDataHome;    // $XDG_DATA_HOME; ignored unless absolute
    std::string home;           // $HOME, or the password database's entry
};
UserFolders UserFoldersFromEnvironment();

struct ProgramPlaces {
    // Holds PanelSettings.cfg, recent.ini and plant.ini; no trailing separator.
    std::string settingsFolder;
    // Holds journal.jsonl: a record worth keeping, so user data, not state.
    std::string journalFolder;
    std::string fileFolder;     // where file dialogs start until a path is remembered
    bool besideProgram = true;  // both folders are the program's own folder

    std::string settingsFile() const { return settingsFolder + "/" + kSettingsFile; }
    std::string journalFile() const { return journalFolder + "/" + kJournalFile; }
};

// A program run from its build folder keeps its files beside itself while that
// folder can be written. An installed program (root's included) and one whose
// folder cannot be written keep settings, recent.ini and plant.ini in
// $XDG_CONFIG_HOME/korvalix (~/.config/korvalix) and the journal in
// $XDG_DATA_HOME/korvalix (~/.local/share/korvalix). With no home folder at
// all, the program's folder stays the only place there is.
ProgramPlaces ChooseProgramPlaces(const std::string& programDir, bool installed, const UserFolders& user,
                                  const PathCheck& isWritableFolder);

// The places of the program in `programDir` for the user running this process.
ProgramPlaces ProgramPlacesOf(const std::string& programDir);

// The folder of the running executable; "." when it cannot be told.
std::string RunningProgramFolder();

// A folder this process may create files in (write and search permission).
bool IsWritableFolder(const std::string& folder);

// Creates `folder` and any missing parents, new ones readable by the user only.
bool CreateFolders(const std::string& folder);
// The same, saying why a folder is not there afterwards ("" when it is):
// "its folder \"F\" cannot be made: " and mkdir's reason, or that something
// that is no folder is in its place.
std::string FolderNotMade(const std::string& folder);

}  // namespace korvalix
