/*
 * Reads and writes recent.ini through QSettings in INI format. Reading accepts only string values
 * that are absolute paths within the length limit; each is cleaned and duplicates are skipped, so
 * a hand-edited or foreign file gives partial defaults and never fails. Writing clears the file
 * and sets every key afresh, so keys the struct does not hold disappear. AddRecentDataFile keeps
 * the list newest first and capped, and moves the data folder along with it.
 */
#include "gui/panels/recent_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace korvalix {

namespace {

// Longer entries are no path this program wrote; a larger file is none it wrote.
constexpr qsizetype kLongestPath = 4096;
constexpr qint64 kLargestFile = 64 * 1024;

// A non-string value, an empty or relative path, an over-long one or one holding a NUL gives an
// empty string, which callers treat as absent.
QString CleanPath(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return {};
    const QString path = value.toString();
    if (path.isEmpty() || path.size() > kLongestPath || !QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return {};
    return QDir::cleanPath(path);
}

}  // namespace

RecentPlaces ReadRecentPlaces(const QString& file)
{
    RecentPlaces places;
    const QFileInfo info(file);
    // A missing file, or one over 64 KiB, gives the defaults: no files, empty folders and rows
    // weighting.
    if (!info.isFile() || info.size() > kLargestFile)
        return places;
    const QSettings ini(file, QSettings::IniFormat);
    // A rejected entry is skipped, not kept as a gap: with only keys 1 and 3 valid, the list has
    // two items.
    for (int i = 0; i < kRecentDataFiles; ++i) {
        const QString path = CleanPath(ini.value(QStringLiteral("DataFiles/%1").arg(i + 1)));
        if (!path.isEmpty() && !places.dataFiles.contains(path))
            places.dataFiles << path;
    }
    places.dataFolder = CleanPath(ini.value(QStringLiteral("Folders/Data")));
    places.equationFolder = CleanPath(ini.value(QStringLiteral("Folders/Equation")));
    const QVariant weighting = ini.value(QStringLiteral("Fit/Weighting"));
    // Any value other than exactly "even" leaves weighting by rows.
    places.evenWeighting = weighting.typeId() == QMetaType::QString && weighting.toString() == QLatin1String("even");
    return places;
}

bool WriteRecentPlaces(const QString& file, const RecentPlaces& places)
{
    QSettings ini(file, QSettings::IniFormat);
    // Cleared first, so a key left out below is gone from the file rather than kept from before.
    ini.clear();
    for (int i = 0; i < places.dataFiles.size() && i < kRecentDataFiles; ++i)
        ini.setValue(QStringLiteral("DataFiles/%1").arg(i + 1), places.dataFiles[i]);
    if (!places.dataFolder.isEmpty())
        ini.setValue(QStringLiteral("Folders/Data"), places.dataFolder);
    if (!places.equationFolder.isEmpty())
        ini.setValue(QStringLiteral("Folders/Equation"), places.equationFolder);
    ini.setValue(QStringLiteral("Fit/Weighting"),
                 places.evenWeighting ? QStringLiteral("even") : QStringLiteral("rows"));
    ini.sync();
    // The status after sync is what reports a file that could not be written.
    return ini.status() == QSettings::NoError;
}

void AddRecentDataFile(RecentPlaces& places, const QString& path)
{
    // Re-adding a listed path moves it to the front without growing the list; adding a ninth new
    // path drops the oldest.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    places.dataFiles.removeAll(clean);
    places.dataFiles.prepend(clean);
    while (places.dataFiles.size() > kRecentDataFiles)
        places.dataFiles.removeLast();
    places.dataFolder = QFileInfo(clean).absolutePath();
}

QString RecentPlacesFile(const std::string& settingsPath)
{
    const QString settings = QString::fromStdString(settingsPath);
    // For example, "/x/PanelSettings.cfg" gives "/x/recent.ini".
    return QFileInfo(settings).absolutePath() + QLatin1Char('/') + QLatin1String(kRecentFileName);
}

}  // namespace korvalix
