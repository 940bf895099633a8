/*
 * Exercises WriteFileAtomically and its helpers on a real file system: successful writes,
 * permission and space failures, and their reason texts, with the rule that a failed write leaves
 * the target, its content and its mode untouched and no temporary file behind. Permission cases
 * run in a forked child that drops root to "nobody" first, since root passes permission checks;
 * disk-full cases lower RLIMIT_FSIZE with SIGXFSZ ignored, so the write fails with an error
 * instead of a signal. Further tests cover the removal of temporaries named target.tmp-pid-serial
 * whose writer has ended, relative paths, targets that are no regular file or are protected
 * inputs, and names at the folder's length limit.
 */
#include "storage/safe_write.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "storage/ini.h"
#include "tests/storage/test_support.h"

namespace korvalix {
namespace {

// Exit code of a child that cannot become "nobody"; the parent turns it into no result, so the
// test is skipped, not failed.
constexpr int kChildCannotDropPrivileges = 77;
constexpr uid_t kNobody = 65534;

// Writes `bytes` to `path` in a child process and returns whether the write
// reported success. Root passes every permission check, so a root test run
// writes as the user "nobody"; `fileSizeLimit` makes the disk look full.
std::optional<bool> writeInChild(const std::string& path, std::string_view bytes, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    // A failed fork gives no result.
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        // Supplementary groups are cleared and the group is set before the user, since once the
        // user id is no longer root the process could not change its groups.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(kChildCannotDropPrivileges);
        if (fileSizeLimit != RLIM_INFINITY) {
            // Otherwise SIGXFSZ would kill the child, and the parent would report no result
            // instead of a failed write.
            std::signal(SIGXFSZ, SIG_IGN);  // let write() fail instead of killing the child
            // Soft and hard limits both drop; the child ends right after the write, so nothing
            // needs restoring.
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::_exit(WriteFileAtomically(path, bytes).ok() ? 0 : 1);
    }
    int status = 0;
    // A child ended by a signal or unable to drop privileges gives no result; otherwise exit
    // status 0 means the write reported success.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == kChildCannotDropPrivileges)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

mode_t modeOf(const std::string& path)
{
    // If stat fails, the zeroed struct gives mode 0, which no case expects, so a missing target
    // fails the comparison.
    struct stat status {};
    ::stat(path.c_str(), &status);
    // Keeps permission, set-id and sticky bits and drops the file type.
    return status.st_mode & 07777;
}

struct PermissionCase {
    const char* name;
    mode_t folderMode;
    std::optional<mode_t> targetMode;  // no value: no target file beforehand
    // RLIM_INFINITY leaves the size limit alone; 100 bytes is below the 400 written, so the write
    // runs out of room.
    rlim_t fileSizeLimit;
    bool succeeds;
};

TEST(SafeWrite, PermissionsAndFailures)
{
    const std::string oldContent = "old content\r\n";
    const std::string newContent(400, 'n');
    // A read-only target fails even in a writable folder, and a read-only folder fails even with a
    // writable target, so both the target's and the folder's modes matter.
    const PermissionCase cases[] = {
        {"new file in a writable folder", 0777, std::nullopt, RLIM_INFINITY, true},
        {"writable target", 0777, 0666, RLIM_INFINITY, true},
        {"read-only target", 0777, 0444, RLIM_INFINITY, false},
        {"read-only folder, writable target", 0555, 0666, RLIM_INFINITY, false},
        {"read-only folder, no target", 0555, std::nullopt, RLIM_INFINITY, false},
        {"disk full", 0777, 0666, 100, false},
    };
    for (const PermissionCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchFolder folder;
        const std::string target = folder.file("PanelSettings.cfg");
        // The old content goes in before the mode is set.
        if (c.targetMode) {
            test::WriteBytes(target, oldContent);
            ::chmod(target.c_str(), *c.targetMode);
        }
        ::chmod(folder.path().c_str(), c.folderMode);

        const std::optional<bool> succeeded = writeInChild(target, newContent, c.fileSizeLimit);
        // GTEST_SKIP ends the whole test, not just this case.
        if (!succeeded)
            GTEST_SKIP() << "cannot run the write as an unprivileged user";
        EXPECT_EQ(*succeeded, c.succeeds);

        ::chmod(folder.path().c_str(), 0700);
        if (c.succeeds) {
            EXPECT_EQ(test::ReadBytes(target), newContent);
            if (c.targetMode) {
                // A replaced file keeps the mode it had, 0666 here, instead of taking a new file's
                // mode.
                EXPECT_EQ(modeOf(target), *c.targetMode);
            }
        } else if (c.targetMode) {
            // A failed write leaves both the old bytes and the old mode.
            EXPECT_EQ(test::ReadBytes(target), oldContent);
            EXPECT_EQ(modeOf(target), *c.targetMode);
        }
        // Nothing but the target, if any: no temporary file stays behind.
        const std::vector<std::string> expected =
            (c.succeeds || c.targetMode) ? std::vector<std::string>{"PanelSettings.cfg"} : std::vector<std::string>{};
        EXPECT_EQ(folder.entries(), expected);
    }
}

TEST(SafeWrite, MissingFolderFails)
{
    test::ScratchFolder folder;
    // A path inside a folder that does not exist and an empty path both fail with CannotWrite and
    // create nothing.
    EXPECT_EQ(WriteFileAtomically(folder.file("no/such/folder.cfg"), "x").failure(), Failure::CannotWrite);
    EXPECT_EQ(WriteFileAtomically("", "x").failure(), Failure::CannotWrite);
    EXPECT_TRUE(folder.entries().empty());
}

TEST(SafeWrite, FolderUnderTargetNameIsLeftAlone)
{
    test::ScratchFolder folder;
    const std::string target = folder.file("PanelSettings.cfg");
    std::filesystem::create_directory(target);
    ini::IniFile file;
    file.putInt("S", "a", 1);
    // With a directory at the target name, IniFile::writeToFile returns a negative value; the
    // directory stays and nothing else appears in the folder.
    EXPECT_LT(file.writeToFile(target), 0);
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"PanelSettings.cfg"});
}

// Failures that hold for root too: a write that fails says why and leaves the target as it was.
TEST(SafeWrite, FailureReasons)
{
    test::ScratchFolder folder;
    const std::string regular = folder.file("notes.txt");
    test::WriteBytes(regular, "notes");
    const std::string target = folder.file("bench.equ");
    test::WriteBytes(target, "old");
    const std::string aFolder = folder.file("PanelSettings.cfg");
    std::filesystem::create_directory(aFolder);

    struct Case {
        const char* name;
        std::string path;
        rlim_t fileSizeLimit;
        // The text reason() must give for the error behind the failure.
        const char* reason;
    } cases[] = {
        {"parent is a file", regular + "/bench.equ", RLIM_INFINITY, "Not a directory"},
        {"no such folder", folder.file("gone/bench.equ"), RLIM_INFINITY, "No such file or directory"},
        {"a folder at the target", aFolder, RLIM_INFINITY, "Is a directory"},
        {"disk full", target, 2, "File too large"},
        {"no name", "", RLIM_INFINITY, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        // SIGXFSZ is ignored for each case and restored afterwards, so going past the limit makes
        // the write fail with "File too large" instead of ending the test process.
        void (*const previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        if (c.fileSizeLimit != RLIM_INFINITY) {
            // Only the soft limit drops, to 2 bytes against the 11 of "new content"; the hard
            // limit stays, so the old soft limit can be set back without privilege.
            const rlimit limit{c.fileSizeLimit, before.rlim_max};
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        // The limit is put back right after the call, so the checks and later cases write freely.
        const Status result = WriteFileAtomically(c.path, "new content");
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(result.failure(), Failure::CannotWrite);
        EXPECT_EQ(result.reason(), c.reason);
    }
    // After all five failures the existing files keep their content and no extra entry appears.
    EXPECT_EQ(test::ReadBytes(target), "old");
    EXPECT_EQ(test::ReadBytes(regular), "notes");
    auto entries = folder.entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"PanelSettings.cfg", "bench.equ", "notes.txt"}));
}

// A process that has ended: its temporaries are leftovers.
pid_t EndedProcess()
{
    // The child exits at once and is reaped, so the returned pid names no running process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(SafeWrite, LeftoverTemporariesOfEndedWritersAreRemoved)
{
    test::ScratchFolder folder;
    const std::string ended = std::to_string(EndedProcess());
    // The test's parent runs while the test does, so its pid stands for a writer still alive.
    const std::string running = std::to_string(::getppid());
    const std::string own = std::to_string(::getpid());
    // Removed names have the target name, ".tmp-", an ended writer's pid, "-" and a serial, with
    // nothing after.
    const std::vector<std::string> removed = {"PanelSettings.cfg.tmp-" + ended + "-0",
                                              "my bench.equ.tmp-" + ended + "-17"};
    // Each kept name either belongs to a live process or breaks one part of that pattern.
    const std::vector<std::string> kept = {
        "PanelSettings.cfg",
        "PanelSettings.cfg.tmp-" + running + "-0",  // its writer still runs
        "PanelSettings.cfg.tmp-" + own + "-3",      // so does this one
        ".tmp-" + ended + "-0",                     // no target name
        "a.equ.tmp-" + ended,                       // no serial
        "a.equ.tmp-" + ended + "-1.bak",
        "a.equ.tmp-x" + ended + "-1",
        "a.equ.tmp--1-1",
    };
    for (const auto& name : removed)
        test::WriteBytes(folder.file(name), "x");
    for (const auto& name : kept)
        test::WriteBytes(folder.file(name), "x");
    // Only files: a folder or a link of that name stays.
    const std::string folderNamed = "sub.equ.tmp-" + ended + "-1", linkNamed = "link.equ.tmp-" + ended + "-1";
    std::filesystem::create_directory(folder.file(folderNamed));
    std::filesystem::create_symlink(folder.file("PanelSettings.cfg"), folder.file(linkNamed));

    // Returns the number removed: only the two regular files of the removed list.
    EXPECT_EQ(RemoveLeftoverTemporaries(folder.path().string()), 2);
    auto entries = folder.entries();
    std::sort(entries.begin(), entries.end());
    auto expected = kept;
    expected.push_back(folderNamed);
    expected.push_back(linkNamed);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
    // A folder that does not exist yields 0.
    EXPECT_EQ(RemoveLeftoverTemporaries(folder.file("no such folder")), 0);
}

TEST(SafeWrite, RelativePathInWorkingFolder)
{
    test::ScratchFolder folder;
    // The old working folder is restored right after the call, before any check, so later tests
    // never run inside the scratch folder that is removed at the end of this one.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    const Status result = WriteFileAtomically("relative.cfg", "abc");
    std::filesystem::current_path(previous);
    EXPECT_TRUE(result.ok()) << result.reason();
    EXPECT_EQ(test::ReadBytes(folder.file("relative.cfg")), "abc");
    // Only the target is there; no temporary stays beside a relative path.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"relative.cfg"});
}

// A target that is no regular file is left as it is, without a temporary file
// and without waiting (a FIFO with no reader is never opened); an input given
// under any name is never replaced by its output.
TEST(SafeWrite, RefusesWhatIsNoRegularFileAndInputs)
{
    test::ScratchFolder folder;
    const std::string fifo = folder.file("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = folder.file("out.sock");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    // Zeroed, so the copied path stays NUL-terminated; the size check before memcpy leaves room
    // for that NUL.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    // bind creates the socket file at the path.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::string input = folder.file("run.dat");
    test::WriteBytes(input, "the input");
    const std::string hardLink = folder.file("hard.dat"), symLink = folder.file("link.dat");
    // A hard link and a symbolic link reach the input under other names; both are refused as the
    // input, and the reason names the input's own path.
    ASSERT_EQ(::link(input.c_str(), hardLink.c_str()), 0);
    std::filesystem::create_symlink(input, symLink);
    InputFiles inputs;
    inputs.add(folder.file("missing.dat"));  // protects nothing
    inputs.add(input);

    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {fifo, "Is a FIFO, not a regular file"},          {socketPath, "Is a socket, not a regular file"},
        {input, "Is the input file \"" + input + "\""},   {hardLink, "Is the input file \"" + input + "\""},
        {symLink, "Is the input file \"" + input + "\""},
    };
    // WriteFileAtomically refuses each target with CannotWrite, and OutputTargetProblem gives the
    // same reason without writing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Status result = WriteFileAtomically(c.path, "output", &inputs);
        EXPECT_EQ(result.failure(), Failure::CannotWrite);
        EXPECT_EQ(result.reason(), c.reason);
        EXPECT_EQ(OutputTargetProblem(c.path, &inputs), c.reason);
    }
    ::close(sock);
    EXPECT_EQ(test::ReadBytes(input), "the input");
    struct stat status {};
    // The FIFO and socket keep their types, and the symbolic link was not replaced by a file.
    ASSERT_EQ(::lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    ASSERT_EQ(::lstat(socketPath.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_TRUE(std::filesystem::is_symlink(symLink));
    // Five entries: the FIFO, the socket, the input and its two links.
    EXPECT_EQ(folder.entries().size(), 5u);  // no temporary left

    // Without the inputs, or for another file, a write goes ahead.
    EXPECT_EQ(OutputTargetProblem(folder.file("new.equ"), &inputs), "");
    // With no InputFiles given, even the input is a valid target.
    EXPECT_EQ(OutputTargetProblem(input), "");
    EXPECT_TRUE(WriteFileAtomically(folder.file("new.equ"), "x", &inputs).ok());
}

// A target name as long as the folder allows is written; the temporary name
// is the one cut short (never inside a UTF-8 character), and a killed save's
// shortened temporary is still recognised as a leftover.
TEST(SafeWrite, LongestNamesAreWritten)
{
    test::ScratchFolder folder;
    // Longest file name, in bytes, that this folder allows.
    const long limit = ::pathconf(folder.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 20);
    const std::size_t max = static_cast<std::size_t>(limit);
    // The ASCII name is exactly max bytes long.
    const std::string ascii = std::string(max - 4, 'a') + ".equ";
    std::string utf8;
    // Two-byte characters fill up to max bytes, or max - 1 when max is odd.
    while (utf8.size() + 2 <= max)
        utf8 += "\xC3\xA9";  // é
    for (const std::string& name : {ascii, utf8}) {
        SCOPED_TRACE(name.size());
        // The first write creates the file and the second replaces an existing one; both must
        // succeed at the full name length.
        const Status first = WriteFileAtomically(folder.file(name), "content");
        EXPECT_TRUE(first.ok()) << first.reason();
        EXPECT_EQ(test::ReadBytes(folder.file(name)), "content");
        const Status again = WriteFileAtomically(folder.file(name), "again");
        EXPECT_TRUE(again.ok()) << again.reason();
        EXPECT_EQ(test::ReadBytes(folder.file(name)), "again");
    }
    auto entries = folder.entries();
    std::sort(entries.begin(), entries.end());
    auto expected = std::vector<std::string>{ascii, utf8};
    std::sort(expected.begin(), expected.end());
    // Only the two targets remain, so no shortened temporary stayed.
    EXPECT_EQ(entries, expected);

    // A pid with no running process, made as in EndedProcess.
    const pid_t ended = [] {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }();
    const std::string suffix = ".tmp-" + std::to_string(ended) + "-7";
    // The leftover is cut so its whole name is max bytes: with max 255 and pid 12345, the suffix
    // ".tmp-12345-7" has 12 bytes and 243 name bytes precede it.
    const std::string leftover = ascii.substr(0, max - suffix.size()) + suffix;
    test::WriteBytes(folder.file(leftover), "x");
    // The cut-short name is still recognised and removed, while the two targets are not counted.
    EXPECT_EQ(RemoveLeftoverTemporaries(folder.path().string()), 1);
}

}  // namespace
}  // namespace korvalix
