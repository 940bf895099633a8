/*
 * Finds the program's resource file and decides where the settings and the journal live. The
 * resource lookup tries beside the program and then the relative data folder, falling back to the
 * first path. ChooseProgramPlaces keeps everything beside a build-tree program whose folder can be
 * written. Otherwise it derives the config and data folders from the XDG variables or HOME.
 * ProgramPlacesOf connects that choice to the real filesystem and environment, while the PathCheck
 * parameters let callers supply their own checks.
 */
#include "core/program_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KORVALIX_RESOURCE_RELDIR
// The relative folder is joined as it stands, without resolving "..", e.g.
// "/opt/k/bin/../share/korvalix/KorvalixV59.uir".
#define KORVALIX_RESOURCE_RELDIR "../share/korvalix"
#endif

namespace korvalix {

namespace {

std::string withoutTrailingSeparators(std::string path)
{
    // A lone "/" is kept so the root never becomes empty; "/a//" becomes "/a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and an empty one both give "", and the callers treat both as absent.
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

bool IsInstalledProgram(const std::string& programDir, const PathCheck& isFile)
{
    const std::vector<std::string> candidates = ResourceFileCandidates(programDir, kResourceFile);
    // A build tree that has the file both beside the program and in the data folder counts as not
    // installed.
    return !isFile(candidates[0]) && isFile(candidates[1]);
}

UserFolders UserFoldersFromEnvironment()
{
    UserFolders user{environment("XDG_CONFIG_HOME"), environment("XDG_DATA_HOME"), environment("HOME")};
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

ProgramPlaces ChooseProgramPlaces(const std::string& programDir, bool installed, const UserFolders& user,
                                  const PathCheck& isWritableFolder)
{
    const std::string dir = withoutTrailingSeparators(programDir);
    const ProgramPlaces beside{dir, dir, dir, true};
    // Only a program that is not installed and whose folder is writable stays beside itself; an
    // installed one always tries the user folders first.
    if (!installed && isWritableFolder(dir))
        return beside;

    // Relative values are to be ignored, as the base-directory rules say.
    const std::string home = withoutTrailingSeparators(user.home);
    const bool homeUsable = !home.empty() && home.front() == '/';
    const auto base = [&](const std::string& variable, const char* underHome) {
        const std::string folder = withoutTrailingSeparators(variable);
        // A relative or empty variable falls back to HOME plus the suffix. For example,
        // XDG_CONFIG_HOME="cfg" with HOME="/home/u/" gives "/home/u/.config".
        if (!folder.empty() && folder.front() == '/')
            return folder;
        return homeUsable ? home + underHome : std::string();
    };
    const std::string config = base(user.xdgConfigHome, "/.config");
    const std::string data = base(user.xdgDataHome, "/.local/share");
    if (config.empty() || data.empty())
        return beside;  // nowhere better: saving fails as it would beside the program
    // HOME can be unusable here only when both XDG variables are absolute; the file dialogs then
    // start in the program's folder.
    return {config + "/korvalix", data + "/korvalix", homeUsable ? home : dir, false};
}

ProgramPlaces ProgramPlacesOf(const std::string& programDir)
{
    return ChooseProgramPlaces(programDir, IsInstalledProgram(programDir, isRegularFile), UserFoldersFromEnvironment(),
                               IsWritableFolder);
}

std::string RunningProgramFolder()
{
    char buffer[4096];
    // readlink writes no terminator, so the string is built from the count n.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    const std::string exe(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // An executable directly under the root gives "/" rather than an empty string.
    return slash == 0 ? "/" : exe.substr(0, slash);
}

bool IsWritableFolder(const std::string& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // Search permission (X_OK) is needed as well as write permission to create a file inside the
    // folder.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool CreateFolders(const std::string& folder)
{
    const std::string path = withoutTrailingSeparators(folder);
    // Each prefix ending before a slash is made in turn, starting the search at 1 so a leading
    // slash gives no empty first part. The whole path is made last, when find returns npos; for
    // example, "/a/b" makes "/a" and then "/a/b".
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // An existing entry (EEXIST) is passed over even when it is no folder; the final stat
        // rejects that case.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FolderNotMade(const std::string& folder)
{
    // errno is cleared so an error left by an earlier call is not reported as this one's reason.
    errno = 0;
    if (CreateFolders(folder))
        return {};
    const int error = errno;
    struct stat info {};
    // lstat does not follow links, so any entry at the path, a dangling link included, selects the
    // "no folder" message.
    const bool somethingElse = ::lstat(withoutTrailingSeparators(folder).c_str(), &info) == 0;
    return "its folder \"" + folder + "\" cannot be made: " +
           (somethingElse || error == 0 || error == EEXIST ? std::string("something that is no folder is in its place")
                                                           : std::string(std::strerror(error)));
}

}  // namespace korvalix
