/*
 * Checks the panel settings store in both directions: PanelSettingsText and WritePanelSettings
 * turn a PanelSettingsStore into CRLF INI text with fixed sections, and ReadPanelSettings and
 * ReadConnectionSettings read such a file back, each key falling back to its default on its own. A
 * table of hand-edited files drives both readers on the same path, each case in a fresh scratch
 * folder, with one lambda per case checking what came back. A missing file, a folder under the
 * settings name, or a wrong or differently cased file type all restore nothing, leaving both paths
 * at the project folder and the connection at its defaults.
 */
#include "storage/panel_settings_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/storage/test_support.h"

namespace korvalix {
namespace {

using test::CrLfLines;

// Project folder given to ReadPanelSettings; it becomes each path the file does not supply, so the
// checks compare against it.
const std::string kProjectDir = "/opt/bench/korvalix";

// Only the two paths, one address, the protocol and the server address are set; every other field
// keeps its default, which the 33-line text below spells out.
PanelSettingsStore benchStore()
{
    PanelSettingsStore store;
    store.dataFilePath = "D:\\Bench\\run1.dat";
    store.equationFilePath = "D:\\Bench\\equation.equ";
    store.addresses = {"192.0.2.10"};
    store.connection.ComProtocol = 1;
    store.connection.ServerAddress = "192.0.2.10";
    return store;
}

TEST(PanelSettingsText, BenchFileOf33Lines)
{
    // Backslashes in the paths come out doubled inside the quotes, and geometry, COM port, baud
    // index, port text and the six potencies are the defaults. Every section ends with an empty
    // line, so the text ends in two CRLFs.
    const std::string expected = CrLfLines({
        "[GENERAL INFO]",
        "FILE TYPE = \"Panel Settings\"",
        "",
        "[PANEL POSITION]",
        "MAINPANEL FULLSCREEN = 0",
        "MAINPANEL LEFT = 10",
        "MAINPANEL TOP = 40",
        "MAINPANEL WIDTH = 790",
        "MAINPANEL HEIGHT = 548",
        "",
        "[DIRECTORIES]",
        "DATA FILE = \"D:\\\\Bench\\\\run1.dat\"",
        "EQUATION FILE = \"D:\\\\Bench\\\\equation.equ\"",
        "",
        "[IP ADDRESSES]",
        "LIST ITEMS = 1",
        "IP ADDR 1 = \"192.0.2.10\"",
        "",
        "[COMMUNICATION SETTINGS]",
        "COMPROTOCOL = 1",
        "COMPORT = 1",
        "BAUDRATE = 4",
        "IP ADRESS = \"192.0.2.10\"",
        "PORT NUMBER = \"10001\"",
        "",
        "[POTENCY]",
        "CH0 = 4",
        "CH1 = 4",
        "CH2 = 4",
        "CH3 = 4",
        "CH4 = 4",
        "CH5 = 4",
        "",
    });
    EXPECT_EQ(PanelSettingsText(benchStore()), expected);
}

TEST(PanelSettingsText, AddressHistoryKeptToTen)
{
    PanelSettingsStore store;
    for (int i = 0; i < 12; ++i)
        store.addresses.push_back("10.0.0." + std::to_string(i));
    const std::string text = PanelSettingsText(store);
    EXPECT_NE(text.find("LIST ITEMS = 10\r\n"), std::string::npos);
    EXPECT_NE(text.find("IP ADDR 10 = \"10.0.0.9\"\r\n"), std::string::npos);
    EXPECT_EQ(text.find("IP ADDR 11"), std::string::npos);

    // An empty list still writes its section, with a count of zero and no entries.
    store.addresses.clear();
    EXPECT_NE(PanelSettingsText(store).find("[IP ADDRESSES]\r\nLIST ITEMS = 0\r\n\r\n"), std::string::npos);
}

TEST(PanelSettingsFile, StoreThenRestoreEverything)
{
    test::ScratchFolder folder;
    const std::string path = folder.file("PanelSettings.cfg");
    PanelSettingsStore store = benchStore();
    // A negative top and a zoom value of 0 must survive the round trip unchanged.
    store.geometry = {0, -20, 5, 1024, 700};
    // An empty address stays an entry in its place, both when written and when read back.
    store.addresses = {"first.example", "192.0.2.77", ""};
    store.connection = {1, 7, 2, "sensor.example", "4001"};
    store.potency = {1, 2, 3, 4, 0, 2};
    ASSERT_TRUE(WritePanelSettings(path, store).ok());
    // The file holds exactly PanelSettingsText's bytes, so the writer adds nothing of its own.
    EXPECT_EQ(test::ReadBytes(path), PanelSettingsText(store));

    const PanelSettingsLoad load = ReadPanelSettings(path, kProjectDir);
    EXPECT_TRUE(load.accepted);
    EXPECT_TRUE(load.geometryPresent);
    EXPECT_FALSE(load.maximised);
    EXPECT_EQ(load.geometry, store.geometry);
    EXPECT_EQ(load.dataFilePath, store.dataFilePath);
    EXPECT_EQ(load.equationFilePath, store.equationFilePath);
    EXPECT_EQ(load.addresses, store.addresses);
    EXPECT_EQ(load.potency, store.potency);
    // The connection comes from its own reader, parsing the same file apart from
    // ReadPanelSettings.
    EXPECT_EQ(ReadConnectionSettings(path), store.connection);
}

// One hand-edited settings file and what each reader must make of it.
struct LoadCase {
    const char* name;
    std::string fileText;  // empty: no file at all
    // Gets both readers' results for the same file; most cases look at only one of them.
    std::function<void(const PanelSettingsLoad&, const ConnectionSettings&)> check;
};

// Puts the valid header in front, so each case lists only the sections it exercises.
std::string settingsFile(std::initializer_list<std::string_view> afterFileType)
{
    std::string text = CrLfLines({"[GENERAL INFO]", "FILE TYPE = \"Panel Settings\""});
    return text + CrLfLines(afterFileType);
}

// What a rejected or absent file yields: not accepted, no geometry, both paths equal to the
// project folder, no addresses and a default connection, whose port text "10001", COM port 1 and
// baud index 4 are pinned as well.
void expectNothingRestored(const PanelSettingsLoad& load, const ConnectionSettings& connection)
{
    EXPECT_FALSE(load.accepted);
    EXPECT_FALSE(load.geometryPresent);
    EXPECT_EQ(load.dataFilePath, kProjectDir);
    EXPECT_EQ(load.equationFilePath, kProjectDir);
    EXPECT_TRUE(load.addresses.empty());
    EXPECT_EQ(connection, ConnectionSettings{});
    EXPECT_EQ(connection.PortNumberText, "10001");
    EXPECT_EQ(connection.ComPort, 1);
    EXPECT_EQ(connection.BaudrateIndex, 4);
}

TEST(PanelSettingsFile, HandEditedFiles)
{
    // The potency each channel gets when nothing usable is read.
    const std::array<int, 6> allFour{4, 4, 4, 4, 4, 4};
    // Lower-case section and key names make the whole file rejected, so even the COMPROTOCOL and
    // CH0 it carries are not taken.
    const LoadCase cases[] = {
        {"no file", "", expectNothingRestored},
        {"file type in lower case",
         CrLfLines({"[general info]", "file type = \"panel settings\"", "[COMMUNICATION SETTINGS]", "COMPROTOCOL = 1",
                    "[POTENCY]", "CH0 = 2"}),
         expectNothingRestored},
        {"an equation file under the settings name",
         CrLfLines({"[GENERAL INFO]", "FILE TYPE = \"Equation File\"", "[DIRECTORIES]", "DATA FILE = \"x\""}),
         expectNothingRestored},
        {"maximised: position and size not read",
         settingsFile({"[PANEL POSITION]", "MAINPANEL FULLSCREEN = 2", "MAINPANEL LEFT = 1", "MAINPANEL TOP = 2",
                       "MAINPANEL WIDTH = 3", "MAINPANEL HEIGHT = 4"}),
         [](const PanelSettingsLoad& load, const ConnectionSettings&) {
             // Zoom value 2 counts as maximised: the four size keys are ignored and 10, 40, 790,
             // 548 stay, while the 2 itself is kept as the geometry's first field.
             EXPECT_TRUE(load.accepted);
             EXPECT_TRUE(load.geometryPresent);
             EXPECT_TRUE(load.maximised);
             EXPECT_EQ(load.geometry, (PanelGeometry{2, 10, 40, 790, 548}));
         }},
        {"zoom state alone: default position and size", settingsFile({"[PANEL POSITION]", "MAINPANEL FULLSCREEN = 0"}),
         [](const PanelSettingsLoad& load, const ConnectionSettings&) {
             // The zoom key alone is enough for geometryPresent; position and size then keep their
             // defaults.
             EXPECT_TRUE(load.geometryPresent);
             EXPECT_FALSE(load.maximised);
             EXPECT_EQ(load.geometry, (PanelGeometry{0, 10, 40, 790, 548}));
         }},
        {"no zoom state: geometry untouched",
         settingsFile({"[PANEL POSITION]", "MAINPANEL LEFT = 1", "MAINPANEL TOP = 2", "MAINPANEL WIDTH = 3",
                       "MAINPANEL HEIGHT = 4"}),
         [](const PanelSettingsLoad& load, const ConnectionSettings&) {
             // Without the zoom key the file is still accepted, but no geometry is reported as
             // read.
             EXPECT_TRUE(load.accepted);
             EXPECT_FALSE(load.geometryPresent);
             EXPECT_FALSE(load.maximised);
         }},
        {"malformed size keys fall back one by one",
         settingsFile({"[PANEL POSITION]", "MAINPANEL FULLSCREEN = 1", "MAINPANEL LEFT = -30", "MAINPANEL TOP = x",
                       "MAINPANEL HEIGHT = 600"}),
         [](const PanelSettingsLoad& load, const ConnectionSettings&) {
             // With zoom 1 each key is read on its own: LEFT -30 is kept, TOP "x" falls back to
             // 40, the absent WIDTH to 790, and HEIGHT 600 is taken.
             EXPECT_EQ(load.geometry, (PanelGeometry{1, -30, 40, 790, 600}));
         }},
        {"list items above ten",
         [] {
             // LIST ITEMS 25 with twelve entries; the count is capped at ten, so h11 and h12 are
             // never read.
             std::string text = settingsFile({"[IP ADDRESSES]", "LIST ITEMS = 25"});
             for (int i = 1; i <= 12; ++i)
                 text += "IP ADDR " + std::to_string(i) + " = \"h" + std::to_string(i) + "\"\r\n";
             return text;
         }(),
         [](const PanelSettingsLoad& load, const ConnectionSettings&) {
             EXPECT_EQ(load.addresses,
                       (std::vector<std::string>{"h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9", "h10"}));
         }},
        {"a missing entry leaves no gap",
         settingsFile({"[IP ADDRESSES]", "LIST ITEMS = 3", "IP ADDR 1 = \"first\"", "IP ADDR 3 = \"third\"",
                       "IP ADDR 4 = \"not listed\""}),
         [](const PanelSettingsLoad& load, const ConnectionSettings&) {
             // Only entries 1 up to LIST ITEMS are looked at and a missing one is skipped, so
             // "third" moves to second place and entry 4, beyond the count, is ignored.
             EXPECT_EQ(load.addresses, (std::vector<std::string>{"first", "third"}));
         }},
        {"no list count: no entry read", settingsFile({"[IP ADDRESSES]", "IP ADDR 1 = \"first\""}),
         [](const PanelSettingsLoad& load, const ConnectionSettings&) { EXPECT_TRUE(load.addresses.empty()); }},
        {"bad potencies fall back to 4",
         settingsFile({"[POTENCY]", "CH0 = 1", "CH1 = 2", "CH2 =", "CH3 = x", "CH5 = 0"}),
         [](const PanelSettingsLoad& load, const ConnectionSettings&) {
             // CH2 with no value, CH3 with text and the absent CH4 each fall back to 4, while the
             // 0 in CH5 is taken as it is.
             EXPECT_EQ(load.potency, (std::array<int, 6>{1, 2, 4, 4, 4, 0}));
         }},
        {"no potency section", settingsFile({"[PANEL POSITION]", "MAINPANEL FULLSCREEN = 0"}),
         [allFour](const PanelSettingsLoad& load, const ConnectionSettings&) { EXPECT_EQ(load.potency, allFour); }},
        {"paths: an empty one stays empty, a missing one is the project folder",
         settingsFile({"[DIRECTORIES]", "DATA FILE = \"\""}),
         [](const PanelSettingsLoad& load, const ConnectionSettings&) {
             // An empty quoted DATA FILE is a value and stays empty; only the absent EQUATION FILE
             // takes the project folder.
             EXPECT_EQ(load.dataFilePath, "");
             EXPECT_EQ(load.equationFilePath, kProjectDir);
         }},
        {"a path is cut to 259 bytes",
         settingsFile({"[DIRECTORIES]", "EQUATION FILE = \"" + std::string(300, 'e') + "\""}),
         [](const PanelSettingsLoad& load, const ConnectionSettings&) {
             // 300 characters are cut to their first 259.
             EXPECT_EQ(load.equationFilePath, std::string(259, 'e'));
         }},
        {"connection texts are cut to their fields",
         settingsFile({"[COMMUNICATION SETTINGS]", "IP ADRESS = \"" + std::string(300, 'a') + "\"",
                       "PORT NUMBER = \"1234567890123456789012345678901234567890\""}),
         [](const PanelSettingsLoad&, const ConnectionSettings& connection) {
             // The server address keeps 255 of its 300 characters and the port text 31 of its 40
             // digits.
             EXPECT_EQ(connection.ServerAddress, std::string(255, 'a'));
             EXPECT_EQ(connection.PortNumberText, "1234567890123456789012345678901");
         }},
        {"selectors out of the 16-bit range are clamped, not wrapped",
         settingsFile({"[COMMUNICATION SETTINGS]", "COMPROTOCOL = 65537", "COMPORT = -1", "BAUDRATE = 4.5",
                       "PORT NUMBER = \"\""}),
         [](const PanelSettingsLoad&, const ConnectionSettings& connection) {
             // 65537 becomes 65535 and -1 becomes 0, "4.5" gives 4, and an empty quoted port text
             // stays empty instead of taking "10001".
             EXPECT_EQ(connection.ComProtocol, 65535);
             EXPECT_EQ(connection.ComPort, 0);
             EXPECT_EQ(connection.BaudrateIndex, 4);
             EXPECT_EQ(connection.ServerAddress, "");
             EXPECT_EQ(connection.PortNumberText, "");
         }},
        {"a COM port far beyond the map stays beyond it",
         settingsFile({"[COMMUNICATION SETTINGS]", "COMPORT = 70000", "BAUDRATE = -2147483648", "COMPROTOCOL = 65535"}),
         [](const PanelSettingsLoad&, const ConnectionSettings& connection) {
             EXPECT_EQ(connection.ComPort, 65535);  // wrapped, it was 4464
             // The lowest int clamps to 0 like any other negative value, and 65535 is kept.
             EXPECT_EQ(connection.BaudrateIndex, 0);
             EXPECT_EQ(connection.ComProtocol, 65535);
         }},
    };
    // Each case gets its own scratch folder, so no file from an earlier case is read by a later
    // one.
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchFolder folder;
        const std::string path = folder.file("PanelSettings.cfg");
        // An empty text leaves the path absent rather than writing an empty file.
        if (!c.fileText.empty())
            test::WriteBytes(path, c.fileText);
        c.check(ReadPanelSettings(path, kProjectDir), ReadConnectionSettings(path));
    }
}

TEST(PanelSettingsFile, FolderUnderTheSettingsNameIsNoFile)
{
    test::ScratchFolder folder;
    // The scratch folder itself is passed as the settings path: a directory under that name counts
    // as no file.
    const PanelSettingsLoad load = ReadPanelSettings(folder.path().string(), kProjectDir);
    expectNothingRestored(load, ReadConnectionSettings(folder.path().string()));
}

TEST(PanelSettingsFile, LongProjectFolderCutTo259Bytes)
{
    const std::string longFolder(400, 'p');
    // The file does not exist, so both paths come from the project folder, cut from 400 to 259
    // bytes like a path read from a file.
    const PanelSettingsLoad load = ReadPanelSettings("/nonexistent/PanelSettings.cfg", longFolder);
    EXPECT_EQ(load.dataFilePath, std::string(259, 'p'));
    EXPECT_EQ(load.equationFilePath, std::string(259, 'p'));
}

}  // namespace
}  // namespace korvalix
