#pragma once
// Where the program's own files are: the panel resource file (beside the
// program in the build tree, under the data folder once installed) and the
// folder that holds the settings file. Plain C++ and POSIX, no widgets.

#include <functional>
#include <string>
#include <vector>

namespace korvalix {

inline constexpr const char* kSettingsFile = "PanelSettings.cfg";

using PathCheck = std::function<bool(const std::string&)>;

// The places the resource file is looked for, in order: beside the program,
// then the installed data folder relative to it (<bindir>/../share/korvalix).
std::vector<std::string> ResourceFileCandidates(const std::string& programDir, const std::string& fileName);

// The first candidate for which `isFile` holds; the first candidate when none
// does, so that the error names the place a build tree would have it.
std::string FindResourceFile(const std::string& programDir, const std::string& fileName, const PathCheck& isFile);
std::string FindResourceFile(const std::string& programDir, const std::string& fileName);

// The user's folders as the environment names them.
struct UserFolders {
    std::string xdgConfigHome;  // $XDG_CONFIG_HOME; ignored unless absolute
    std::string home;           // $HOME, or the password database's entry
};
UserFolders UserFoldersFromEnvironment();

struct ProgramPlaces {
    std::string settingsFolder;  // holds PanelSettings.cfg, no trailing separator
    std::string fileFolder;      // where file dialogs start until a path is remembered
    bool besideProgram = true;   // settingsFolder is the program's own folder
};

// Settings stay beside the program while its folder can be written, so a
// copy run from its own folder keeps its files where they always were; an
// installed copy keeps them in $XDG_CONFIG_HOME/korvalix (~/.config/korvalix).
ProgramPlaces ChooseProgramPlaces(const std::string& programDir, const UserFolders& user,
                                  const PathCheck& isWritableFolder);

// The settings file in its folder: "<settingsFolder>/PanelSettings.cfg".
std::string SettingsPathOf(const ProgramPlaces& places);

// A folder this process may create files in (write and search permission).
bool IsWritableFolder(const std::string& folder);

// Creates `folder` and any missing parents, new ones readable by the user only.
bool CreateFolders(const std::string& folder);

}  // namespace korvalix
