// korvalix_settings: reads and writes the program's settings file through the
// same code the program uses, so scripts never spell out its format.

#include "core/program_files.h"
#include "storage/accepted_link.h"
#include "storage/panel_settings_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

// Exit statuses as listed in kHelp; main and the helpers return them directly.
constexpr int kUsage = 64;
constexpr int kNotSettings = 65;
constexpr int kNoFile = 66;
constexpr int kWriteFailed = 74;

const char* const kHelp =
    "Usage:\n"
    "  korvalix_settings where PROGRAM_DIR\n"
    "      Prints the settings file the program in PROGRAM_DIR uses: beside it when\n"
    "      it runs from its build folder and that folder can be written, otherwise\n"
    "      (installed, its panels under ../share/korvalix) in $XDG_CONFIG_HOME/korvalix.\n"
    "  korvalix_settings show FILE\n"
    "      Prints the link the settings file selects, one line:\n"
    "        tcp ADDRESS PORT        (TCP/IP)\n"
    "        serial COMPORT BAUDRATE-INDEX\n"
    "  korvalix_settings write-tcp FILE PROGRAM_DIR ADDRESS PORT\n"
    "      Writes a new settings file for TCP/IP to ADDRESS:PORT, everything else\n"
    "      as the program has it without a settings file (file dialogs start in\n"
    "      the folder the program would choose), and records that link as set up\n"
    "      (link.ini beside it), as the interface panel's Accept does, so that the\n"
    "      program connects at start. An existing file is left alone.\n"
    "Exit status: 0 done, 64 usage, 65 FILE is not a settings file,\n"
    "66 FILE does not exist, 74 FILE could not be written.\n";

// The error_code overload returns false on a path that cannot be checked instead of throwing.
bool exists(const std::string& file)
{
    std::error_code error;
    return std::filesystem::exists(file, error);
}

int usage(const char* message)
{
    std::fprintf(stderr, "korvalix_settings: %s (see --help)\n", message);
    return kUsage;
}

// Existence is checked before content, so a missing FILE gives 66 and an unreadable or foreign one
// gives 65; only then is the link read.
int show(const std::string& file)
{
    if (!exists(file)) {
        std::fprintf(stderr, "korvalix_settings: %s does not exist\n", file.c_str());
        return kNoFile;
    }
    if (!korvalix::ReadPanelSettings(file, "").accepted) {
        std::fprintf(stderr, "korvalix_settings: %s is not a settings file\n", file.c_str());
        return kNotSettings;
    }
    const korvalix::ConnectionSettings c = korvalix::ReadConnectionSettings(file);
    // The TCP protocol prints address and port text; any other protocol value prints the serial
    // fields.
    if (c.ComProtocol == korvalix::kProtocolTcp)
        std::printf("tcp %s %s\n", c.ServerAddress.c_str(), c.PortNumberText.c_str());
    else
        std::printf("serial %u %u\n", unsigned(c.ComPort), unsigned(c.BaudrateIndex));
    return 0;
}

// PORT is checked before the file system is touched, so a bad port writes nothing and exits 64.
int writeTcp(const std::string& file, const std::string& programDir, const std::string& address, std::string_view port)
{
    unsigned number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    // from_chars must consume the whole string and stays within 1..65535: "80x", "0", "65536",
    // "+80" and " 80" are all rejected.
    if (error != std::errc() || end != port.data() + port.size() || number == 0 || number > 65535)
        return usage("PORT must be a number 1..65535");
    // An existing file is not an error: it exits 0 with a message, so running this again does not
    // fail.
    if (exists(file)) {
        std::fprintf(stderr, "korvalix_settings: %s exists; left alone\n", file.c_str());
        return 0;
    }
    // The same folder choice the program makes sets where both file dialogs start.
    const korvalix::ProgramPlaces places = korvalix::ProgramPlacesOf(programDir);
    // The per-user folder may not exist before the program's first start.
    const std::size_t slash = file.rfind('/');
    // slash > 0 skips names with no folder and a file directly under "/"; for "/a/b/s.ini" it
    // creates "/a/b". Any failure here shows up at the write below.
    if (slash != std::string::npos && slash > 0)
        korvalix::CreateFolders(file.substr(0, slash));
    // Fields not set below keep the store's defaults, which are what the program has without a
    // settings file.
    korvalix::PanelSettingsStore store;
    store.dataFilePath = places.fileFolder;
    store.equationFilePath = places.fileFolder;
    // The address history holds only the given address.
    store.addresses = {address};
    store.connection.ComProtocol = korvalix::kProtocolTcp;
    store.connection.ServerAddress = address;
    store.connection.PortNumberText = std::string(port);
    // The settings file is written first, then the accepted link beside it; each failure exits 74
    // naming the file that could not be written.
    if (const korvalix::Status written = korvalix::WritePanelSettings(file, store); !written) {
        std::fprintf(stderr, "korvalix_settings: cannot write %s: %s\n", file.c_str(), written.reason().c_str());
        return kWriteFailed;
    }
    if (const korvalix::Status written = korvalix::WriteAcceptedLink(file, store.connection); !written) {
        std::fprintf(stderr, "korvalix_settings: cannot write %s: %s\n", korvalix::AcceptedLinkPath(file).c_str(),
                     written.reason().c_str());
        return kWriteFailed;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Without arguments the verb is empty and falls through to usage.
    const std::string_view verb = argc > 1 ? argv[1] : "";
    if (verb == "--help" || verb == "-h") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // Each verb needs its exact argument count; anything else ends in usage with 64.
    if (verb == "where" && argc == 3) {
        std::printf("%s\n", korvalix::ProgramPlacesOf(argv[2]).settingsFile().c_str());
        return 0;
    }
    if (verb == "show" && argc == 3)
        return show(argv[2]);
    if (verb == "write-tcp" && argc == 6)
        return writeTcp(argv[2], argv[3], argv[4], argv[5]);
    return usage("give where, show or write-tcp with their arguments");
}
