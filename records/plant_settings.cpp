/*
 * Reads and creates plant.ini, the file beside the settings file that names the plant database,
 * the bench and the quality switches. ReadPlantSettings turns a missing or unreadable file into
 * defaults with found false. BenchNameFrom reads the file again at every call, so an edit counts
 * from the next record on. CreatePlantSettings writes the template only when no file is there and
 * never replaces one.
 */
#include "records/plant_settings.h"

#include "records/record_id.h"
#include "storage/ini.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace korvalix {

namespace {

// The most characters getString may return for URI or BENCH.
constexpr std::size_t kMaxValue = 1024;

constexpr const char* kTemplate =
    "; The plant database this bench pushes its upload journal to, after every\r\n"
    "; upload and from File > Push journal now. URI: a libpq connection string\r\n"
    "; (host=db1 dbname=plant user=bench) or URI (postgresql://bench@db1/plant);\r\n"
    "; empty: nothing is pushed. A password is better kept in ~/.pgpass.\r\n"
    "; BENCH: the bench named in every record (unless $KORVALIX_BENCH names\r\n"
    "; one); empty: the host name.\r\n"
    "; TIMEOUT (optional): seconds a push waits for the database, 1..3600 (15).\r\n"
    "[DATABASE]\r\n"
    "URI = \"\"\r\n"
    "BENCH = \"\"\r\n";

}  // namespace

std::string PlantSettingsPathBeside(const std::string& settingsPath)
{
    // A path without a slash names a file in the current directory, so plant.ini is returned on
    // its own: "PanelSettings.cfg" gives "plant.ini".
    const std::size_t slash = settingsPath.rfind('/');
    if (slash == std::string::npos)
        return kPlantSettingsFile;
    return settingsPath.substr(0, slash + 1) + kPlantSettingsFile;
}

PlantSettings ReadPlantSettings(const std::string& path)
{
    PlantSettings out;
    ini::IniFile file;
    // If the file cannot be read, found stays false and every field keeps its default.
    if (file.readFromFile(path) != 0)
        return out;
    out.found = true;
    file.getString("DATABASE", "URI", out.uri, kMaxValue);
    file.getString("DATABASE", "BENCH", out.bench, kMaxValue);
    std::int32_t seconds = 0;
    // A TIMEOUT that is missing, not a number or outside 1..3600 leaves timeoutSeconds at 0. For
    // example, 0 or 7200 is ignored.
    if (file.getInt("DATABASE", "TIMEOUT", seconds) == ini::kFound && seconds >= 1 && seconds <= 3600)
        out.timeoutSeconds = seconds;
    std::int32_t require = 0;
    // Only the value 1 turns the serial check on. Any other number, or no entry, leaves it off.
    out.requireSerial = file.getInt("QUALITY", "REQUIRE SERIAL", require) == ini::kFound && require == 1;
    return out;
}

std::string BenchNameFrom(const std::string& plantSettingsPath)
{
    return DefaultBenchName(ReadPlantSettings(plantSettingsPath).bench);
}

Status CreatePlantSettings(const std::string& path)
{
    // O_EXCL makes the open fail on an existing file instead of truncating it, and O_NOFOLLOW
    // refuses a symbolic link at the path. Mode 0600 keeps a URI holding a password from other
    // users.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // An existing file counts as done and is left as it is.
        if (errno == EEXIST)
            return Status::Done();
        return Status::Failed(Failure::CannotWrite, std::strerror(errno));
    }
    const std::size_t size = std::strlen(kTemplate);
    const bool ok = ::write(fd, kTemplate, size) == static_cast<ssize_t>(size) && ::fsync(fd) == 0;
    // errno is saved before close, because close may change it.
    const int error = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(path.c_str());
        return Status::Failed(Failure::CannotWrite, std::strerror(error));
    }
    return Status::Done();
}

}  // namespace korvalix
