#include "core/program_files.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KORVALIX_RESOURCE_RELDIR
#define KORVALIX_RESOURCE_RELDIR "../share/korvalix"
#endif

namespace korvalix {

namespace {

std::string withoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

bool isRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::vector<std::string> ResourceFileCandidates(const std::string& programDir, const std::string& fileName)
{
    const std::string dir = withoutTrailingSeparators(programDir);
    return {dir + "/" + fileName, dir + "/" KORVALIX_RESOURCE_RELDIR "/" + fileName};
}

std::string FindResourceFile(const std::string& programDir, const std::string& fileName, const PathCheck& isFile)
{
    const std::vector<std::string> candidates = ResourceFileCandidates(programDir, fileName);
    for (const std::string& candidate : candidates) {
        if (isFile(candidate))
            return candidate;
    }
    return candidates.front();
}

std::string FindResourceFile(const std::string& programDir, const std::string& fileName)
{
    return FindResourceFile(programDir, fileName, isRegularFile);
}

UserFolders UserFoldersFromEnvironment()
{
    UserFolders user{environment("XDG_CONFIG_HOME"), environment("HOME")};
    if (user.home.empty()) {
        // A service or su may start the program without HOME.
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr)
            user.home = found->pw_dir;
    }
    return user;
}

ProgramPlaces ChooseProgramPlaces(const std::string& programDir, const UserFolders& user,
                                  const PathCheck& isWritableFolder)
{
    const std::string dir = withoutTrailingSeparators(programDir);
    if (isWritableFolder(dir))
        return {dir, dir, true};

    // Relative values are to be ignored, as the base-directory rules say.
    std::string config = withoutTrailingSeparators(user.xdgConfigHome);
    const std::string home = withoutTrailingSeparators(user.home);
    if (config.empty() || config.front() != '/')
        config = home.empty() || home.front() != '/' ? std::string() : home + "/.config";
    if (config.empty())
        return {dir, dir, true};  // nowhere better: saving fails as it would beside the program
    return {config + "/korvalix", home.empty() ? dir : home, false};
}

bool IsWritableFolder(const std::string& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool CreateFolders(const std::string& folder)
{
    const std::string path = withoutTrailingSeparators(folder);
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string SettingsPathOf(const ProgramPlaces& places)
{
    return places.settingsFolder + "/" + kSettingsFile;
}

}  // namespace korvalix
