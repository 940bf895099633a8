#pragma once
// The data files loaded last, the folders last used and the fit's weighting,
// kept in their own small file (recent.ini) beside the settings file, so that
// PanelSettings.cfg keeps its format.

#include <QString>
#include <QStringList>

#include <string>

namespace korvalix {

inline constexpr int kRecentDataFiles = 8;
inline constexpr const char* kRecentFileName = "recent.ini";

struct RecentPlaces {
    QStringList dataFiles;  // newest first, at most kRecentDataFiles absolute paths
    QString dataFolder;
    QString equationFolder;
    bool evenWeighting = false;  // each temperature weighs the same in the fit; off unless the file says "even"
};

// Reads the file; anything missing, malformed or beyond the limits is left out.
RecentPlaces ReadRecentPlaces(const QString& file);
// Writes the whole file anew; false when it could not be written.
bool WriteRecentPlaces(const QString& file, const RecentPlaces& places);

// `path` goes to the top of the list (once), the oldest beyond the limit goes.
void AddRecentDataFile(RecentPlaces& places, const QString& path);

// recent.ini beside the settings file at `settingsPath`.
QString RecentPlacesFile(const std::string& settingsPath);

}  // namespace korvalix
