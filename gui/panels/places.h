#pragma once
// The program's places: where its files are and which paths and folders it
// remembers. They exist before any job: the settings file names the data and
// equation files it remembers, and the file dialogs start beside them.

#include "gui/panels/recent_files.h"

#include <string>

namespace korvalix {

struct Places {
    // The program's own directory, no trailing separator, when run from its
    // build folder; the user's home once installed. File dialogs start here.
    std::string projectDir;
    // PanelSettings.cfg beside the program, or in $XDG_CONFIG_HOME/korvalix
    // (recent.ini beside it); core/program_files.h decides.
    std::string settingsPath;
    // Why the settings file found at start was not read (too large, no regular
    // file, unreadable); empty when it was read, was absent or has since been replaced.
    std::string settingsFileNotRead;
    // journal.jsonl beside the program, or in $XDG_DATA_HOME/korvalix.
    std::string journalPath;
    // The data and equation files the settings file remembers, and the last
    // ones chosen in a dialog (at most 259 bytes each). Not the job's files:
    // a chosen file that could not be read is still remembered, and the job
    // holds no equation file at all.
    std::string dataFilePath;
    std::string equationFilePath;
    // Remembered for this run only (the settings file's format stays as it is):
    // the last report and the last export, whose folders the dialogs start in.
    std::string reportPath;
    std::string exportPath;

    // The recent data files and last folders as recent.ini holds them, read
    // at start-up and written on every change (gui/panels/main_menu.h).
    RecentPlaces recent;
};

}  // namespace korvalix
