// The main panel's menu bar, shortcuts, keyboard and dropped files, through the
// real panels: every menu entry must reach the very callback its button runs.

#include "app_fixture.h"

#include "gui/panels/main_menu.h"
#include "gui/panels/recent_files.h"
#include "storage/equation_file.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QUrl>

#include <map>

using namespace korvalix;
using namespace korvalix::test;

namespace {

// One recorded callback run: the name of the recorder that ran, plus the panel, control and event
// it was handed, so a menu entry's call can be compared field by field with its button's.
struct Call {
    QString callback;
    ui::Panel* panel;
    QString control;
    ui::Event event;
};
// Shared by every recorder; tests clear it right before the step they check, so its size counts
// only the calls made by that step.
std::vector<Call> calls;

// One recording function per callback name (a callback is a plain function pointer).
template <int I>
int Record(const ui::EventInfo& e);
const char* const kRecorded[] = {"CBF_LoadDataFile",
                                 "CBF_ButtonGetEquation",
                                 "CBF_ButtonSaveEquation",
                                 "CBF_ButtonResetCoeff",
                                 "CBF_MAINP",
                                 "CBF_ButtonConnect",
                                 "CBF_ButtonTryToConnect",
                                 "CBF_ButtonSendCF",
                                 "CBF_MenuSaveReport",
                                 "CBF_MenuExportCfCsv",
                                 "CBF_MenuExportTlCsv",
                                 "CBF_MenuExportCoefficientsCsv",
                                 "CBF_MenuExportGraphImage"};
template <int I>
int Record(const ui::EventInfo& e)
{
    // Always succeeds (returns 0), so the recorded call never changes what the panel does next.
    calls.push_back({QString::fromLatin1(kRecorded[I]), e.panel, e.control, e.event});
    return 0;
}
// Expands to one Record instantiation per index: with the 13 names below it yields Record<0>
// through Record<12>, each a distinct plain function pointer.
template <std::size_t... I>
constexpr std::array<ui::Callback, sizeof...(I)> Recorders(std::index_sequence<I...>)
{
    return {&Record<int(I)>...};
}
// Sized from kRecorded, so adding a name to that list adds its recorder with no other edit.
const auto kRecorders = Recorders(std::make_index_sequence<std::size(kRecorded)>());

const QString kExampleData = QStringLiteral(KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat");

class MenuTest : public AppTest {
protected:
    // The first menu bar under the main panel's widget, or null if it has none.
    QMenuBar* bar() { return main().widget()->findChild<QMenuBar*>(); }
    // Looks an entry up by object name; null when no action has that name, which callers assert
    // against.
    QAction* action(const QString& name) { return main().widget()->findChild<QAction*>(name); }
    QMenu* recentMenu()
    {
        // Matched by title, mnemonic ampersand included; returns null when no menu has that title.
        for (QMenu* m : main().widget()->findChildren<QMenu*>())
            if (m->title() == QLatin1String("&Recent data files"))
                return m;
        return nullptr;
    }
    // Drags `paths` onto the main panel; returns whether the panel took the drag.
    bool drop(const QStringList& paths)
    {
        // Lives on the stack: both events point at it and are sent synchronously, so it outlives
        // them.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        QWidget* window = main().widget();
        const QPoint at(window->width() / 2, window->height() / 2);
        // As in a real drag, the drop is only sent if the enter event was accepted; a rejected
        // enter returns false with no drop at all.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &dropped);
        // True only if the panel accepted both the enter and the drop.
        return dropped.isAccepted();
    }
};

// The program's own callbacks give way to recorders for the whole test.
class RecordedMenuTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        calls.clear();
        // The previous entry is saved even when find gives nothing back (a null callback), so
        // TearDown can tell a name that was registered from one that was not.
        auto& registry = ui::CallbackRegistry::instance();
        for (std::size_t i = 0; i < std::size(kRecorded); ++i) {
            // Keyed by the pointers from kRecorded themselves; each name appears once there, so
            // pointer keys do not collide.
            saved_.emplace(kRecorded[i], registry.find(QLatin1String(kRecorded[i])));
            registry.add(QLatin1String(kRecorded[i]), kRecorders[i]);
        }
    }
    void TearDown() override
    {
        // The base teardown runs first, while the recorders are still installed; only then are the
        // saved callbacks put back.
        MenuTest::TearDown();
        auto& registry = ui::CallbackRegistry::instance();
        for (const auto& [name, cb] : saved_) {
            // A name that had no callback before the test is removed again instead of being left
            // pointing at a recorder.
            if (cb)
                registry.add(QLatin1String(name), cb);
            else
                registry.remove(QLatin1String(name));
        }
    }
    std::map<const char*, ui::Callback> saved_;
};

// For each entry, the menu action and the button it mirrors are run one after the other, and both
// runs must produce the same single recorded call.
TEST_F(RecordedMenuTest, EveryEntryRunsItsButtonsCallbackAsTheButtonDoes)
{
    start();
    const struct {
        const char* action;
        const char* shortcut;
        const char* callback;
        // True for the one entry whose button lives on the interface panel, so its call must name
        // that panel and not the main one.
        bool interfacePanel;
        // Left empty for Quit, which is compared with the main panel's Close event and carries no
        // control name.
        QString control;
        ui::Event event;
    } entries[] = {
        {"MENU_LOAD_DATA", "Ctrl+O", "CBF_LoadDataFile", false, ctl::BTN_LOAD_DATA, ui::Event::Commit},
        {"MENU_LOAD_EQU", "", "CBF_ButtonGetEquation", false, ctl::BTN_LOAD_EQU, ui::Event::Commit},
        {"MENU_SAVE_EQU", "Ctrl+S", "CBF_ButtonSaveEquation", false, ctl::BTN_SAVE_EQU, ui::Event::Commit},
        {"MENU_RESET_COEFF", "", "CBF_ButtonResetCoeff", false, ctl::BTN_RESET_COEFF, ui::Event::Commit},
        {"MENU_INTERFACE", "", "CBF_ButtonConnect", false, ctl::BTN_INTERFACE, ui::Event::Commit},
        {"MENU_TEST_CONNECTION", "", "CBF_ButtonTryToConnect", true, ctl::BTN_TEST, ui::Event::Commit},
        {"MENU_UPLOAD", "Ctrl+U", "CBF_ButtonSendCF", false, ctl::BTN_UPLOAD, ui::Event::Commit},
        {"MENU_QUIT", "Ctrl+Q", "CBF_MAINP", false, QString(), ui::Event::Close},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.action);
        QAction* a = action(QLatin1String(e.action));
        ASSERT_NE(a, nullptr);
        // An empty shortcut string gives an empty key sequence, so an entry listed with "" must
        // have no shortcut at all.
        EXPECT_EQ(a->shortcut(), QKeySequence(QLatin1String(e.shortcut)));
        ui::Panel* panel = e.interfacePanel ? &iface() : &main();
        calls.clear();
        a->trigger();
        // The button itself, pressed by the user, for comparison.
        if (!e.control.isEmpty())
            panel->fire(e.control, ui::Event::Commit);
        else
            main().fire(QString(), ui::Event::Close);
        // Exactly two calls: one from the menu and one from the button. A third would mean the
        // entry also ran something else.
        ASSERT_EQ(calls.size(), 2u);
        for (const Call& c : calls) {
            EXPECT_EQ(c.callback, QLatin1String(e.callback));
            EXPECT_EQ(c.panel, panel);
            EXPECT_EQ(c.control, e.control);
            EXPECT_EQ(c.event, e.event);
        }
    }
}

// The File menu's own commands run their functions: each asks for its file.
TEST_F(MenuTest, ExportAndReportEntriesRunTheirCommands)
{
    start();
    // Each action name paired with the title its save dialog must show.
    const char* const names[][2] = {{"MENU_SAVE_REPORT", "Save report"},
                                    {"MENU_EXPORT_CF_CSV", "Export CF tables"},
                                    {"MENU_EXPORT_TL_CSV", "Export TL curves"},
                                    {"MENU_EXPORT_COEFFICIENTS_CSV", "Export coefficients"},
                                    {"MENU_EXPORT_GRAPH_IMAGE", "Export graph image (PNG or SVG)"}};
    for (const auto& [name, title] : names) {
        SCOPED_TRACE(name);
        QAction* a = action(QLatin1String(name));
        ASSERT_NE(a, nullptr);
        // Cleared per entry, so the count below belongs to this entry alone.
        popups.fileRequests.clear();
        a->trigger();  // the dialog is cancelled: nothing is written
        ASSERT_EQ(popups.fileRequests.size(), 1u);
        EXPECT_EQ(popups.fileRequests[0].title, QLatin1String(title));
        // Each command must ask for a file to save, not one to open.
        EXPECT_TRUE(popups.fileRequests[0].save);
    }
}

// Measured: an entry whose callback name was not found in the registry was
// left out of the menu without a word. Entries name their functions or
// buttons now: none depends on a name being registered.
TEST_F(MenuTest, NoEntryDependsOnACallbackName)
{
    auto& registry = ui::CallbackRegistry::instance();
    // The name is taken out of the registry only while the panels are built, then put back, so
    // later tests still find it; the entry must exist and work regardless.
    const ui::Callback saved = registry.find(QStringLiteral("CBF_MenuExportTlCsv"));
    registry.remove(QStringLiteral("CBF_MenuExportTlCsv"));
    start();
    registry.add(QStringLiteral("CBF_MenuExportTlCsv"), saved);
    QAction* tl = action(QStringLiteral("MENU_EXPORT_TL_CSV"));
    ASSERT_NE(tl, nullptr);
    tl->trigger();
    // One file request, with its own title, shows that the entry ran its export command even
    // though its name was absent from the registry when the menu was built.
    ASSERT_EQ(popups.fileRequests.size(), 1u);
    EXPECT_EQ(popups.fileRequests[0].title, "Export TL curves");
}

TEST_F(RecordedMenuTest, AnEntryIsDimmedWithItsButton)
{
    start();
    // Dimming the button alone must also disable its menu entry.
    main().setDimmed(ctl::BTN_UPLOAD, true);
    EXPECT_FALSE(action(QStringLiteral("MENU_UPLOAD"))->isEnabled());
    calls.clear();
    // A disabled action does not fire when triggered, so no callback may be recorded.
    action(QStringLiteral("MENU_UPLOAD"))->trigger();
    EXPECT_TRUE(calls.empty());
    main().setDimmed(ctl::BTN_UPLOAD, false);
    EXPECT_TRUE(action(QStringLiteral("MENU_UPLOAD"))->isEnabled());
}

TEST_F(MenuTest, MenusAndTheirOrder)
{
    start();
    ASSERT_NE(bar(), nullptr);
    QStringList titles;
    for (QAction* a : bar()->actions())
        titles << a->text();
    // The menu titles, with their mnemonic ampersands, in the order the bar shows them.
    EXPECT_EQ(titles, (QStringList{"&File", "&Calculate", "&Sensor", "&Help"}));
    EXPECT_EQ(action(QStringLiteral("MENU_HELP_CONTROLS"))->shortcut(), QKeySequence(Qt::Key_F1));
    // The window is announced by its title.
    EXPECT_EQ(main().widget()->accessibleName(), main().title());
}

TEST_F(MenuTest, AboutNamesVersionSettingsFileAndJournal)
{
    start();
    action(QStringLiteral("MENU_ABOUT"))->trigger();
    ASSERT_EQ(popups.messages().size(), 1u);
    const QString text = popups.messages()[0].text;
    EXPECT_TRUE(text.contains("Korvalix 5.9.0")) << text.toStdString();
    EXPECT_TRUE(text.contains("Build: ")) << text.toStdString();
    // Both paths lie under the fixture's own directory, so the About text must give them in full.
    EXPECT_TRUE(text.contains(dir.filePath("PanelSettings.cfg"))) << text.toStdString();
    EXPECT_TRUE(text.contains(dir.filePath("journal.jsonl"))) << text.toStdString();

    action(QStringLiteral("MENU_HELP_CONTROLS"))->trigger();
    ASSERT_EQ(popups.messages().size(), 2u);
    // Help on controls is the second message shown, and it must mention the right-click use.
    EXPECT_TRUE(popups.messages()[1].text.contains("Right-click"));
}

TEST_F(MenuTest, ReturnOnAFocusedButtonPressesIt)
{
    start();
    // Any value other than the reset value makes the press visible in the coefficient.
    main().setDouble(ctl::coeff(0, 0), 12.5);
    auto* button = main().widget()->findChild<QPushButton*>(ctl::BTN_RESET_COEFF);
    ASSERT_NE(button, nullptr);
    QTest::keyClick(button, Qt::Key_Return);
    // The reset button puts the coefficient back to 1000.0, which shows the Return key pressed it.
    EXPECT_EQ(main().doubleValue(ctl::coeff(0, 0)), 1000.0);
    main().setDouble(ctl::coeff(0, 1), 7.0);
    // The keypad Enter key arrives with the keypad modifier, and it must press the button just as
    // Return does.
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(main().doubleValue(ctl::coeff(0, 1)), 1000.0);
}

TEST_F(MenuTest, CommandButtonsSayWhatTheyDo)
{
    start();
    for (ui::Panel* panel : {&main(), &iface()})
        for (QPushButton* b : panel->widget()->findChildren<QPushButton*>()) {
            SCOPED_TRACE(b->objectName().toStdString());
            // Every push button on both panels needs a tooltip; the trace names the one that lacks
            // it.
            EXPECT_FALSE(b->toolTip().isEmpty());
        }
}

TEST_F(MenuTest, DroppedDataFileLoadsAsTheButtonWithoutADialog)
{
    start();
    selectModel(200);
    // A text file is refused at the drag-enter step, so nothing is loaded from it.
    EXPECT_FALSE(drop({dir.filePath("notes.txt")})) << "only data and equation files are taken";
    ASSERT_TRUE(drop({kExampleData}));
    // No file dialog was asked for: the dropped path takes the dialog's place.
    EXPECT_TRUE(popups.fileRequests.empty());
    EXPECT_EQ(app().places.dataFilePath, kExampleData.toStdString());
    EXPECT_GT(app().workbench.table().RowCount, 0);
    EXPECT_GT(dataGraph(0).plotCount(), 0);
    // The next press of the button asks again.
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    EXPECT_EQ(popups.fileRequests.size(), 1u);
}

TEST_F(MenuTest, DroppedEquationFileLoadsItsCoefficients)
{
    start();
    EquationCoefficients coefficients{};
    // Entry 1 of the coefficients shows up in the coefficient controls as column 1: its first
    // value (900.0) in row 0 and its second (1.5) in row 1.
    coefficients[1] = {900.0, 1.5, 0.0, 0.0, 0.0};
    const QString equ = dir.filePath("dropped.EQU");
    ASSERT_TRUE(WriteEquationFile(equ.toStdString(), coefficients).ok());
    // The text file in the same drop is skipped, and the equation file is still taken.
    ASSERT_TRUE(drop({dir.filePath("a.txt"), equ}));
    EXPECT_TRUE(popups.fileRequests.empty());
    EXPECT_EQ(main().doubleValue(ctl::coeff(0, 1)), 900.0);
    EXPECT_EQ(main().doubleValue(ctl::coeff(1, 1)), 1.5);
    EXPECT_EQ(app().places.equationFilePath, equ.toStdString());
}

TEST_F(MenuTest, RecentDataFilesKeepTheLastEightAcrossStarts)
{
    start();
    selectModel(200);
    QStringList copies;
    // Nine loads through the menu, each answering its dialog with a fresh copy; the list keeps
    // eight, so run0 falls out.
    for (int i = 0; i < 9; ++i) {
        copies << dir.filePath(QStringLiteral("run%1.dat").arg(i));
        ASSERT_TRUE(QFile::copy(kExampleData, copies.back()));
        popups.fileAnswers.push_back({1, copies.back()});
        action(QStringLiteral("MENU_LOAD_DATA"))->trigger();
    }
    // Loading the oldest kept one again moves it to the top, once.
    ASSERT_TRUE(drop({copies[3]}));
    // Before the drop the list reads 8,7,6,5,4,3,2,1. Dropping copies[3] moves it to the front and
    // leaves no second entry for it: 3,8,7,6,5,4,2,1.
    QStringList expected{copies[3], copies[8], copies[7], copies[6], copies[5], copies[4], copies[2], copies[1]};
    EXPECT_EQ(ReadRecentPlaces(dir.filePath("recent.ini")).dataFiles, expected);
    // The remembered data folder is the folder of the last file loaded.
    EXPECT_EQ(ReadRecentPlaces(dir.filePath("recent.ini")).dataFolder, dir.path());

    // A new start shows them; choosing one loads it; a file gone is said and dropped.
    ShutdownApplication();
    // Cleared by hand after the manual shutdown, so start() builds the application again from the
    // saved file.
    started = false;
    ResetAppState();
    popups.fileRequests.clear();
    start();
    selectModel(200);
    QMenu* recent = recentMenu();
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(recent->actions().size(), 8);
    // Index 0 holds copies[3], so index 1 is copies[8]; the entry's text ends with the full path.
    EXPECT_TRUE(recent->actions()[1]->text().endsWith(copies[8]));
    recent->actions()[1]->trigger();
    EXPECT_EQ(app().places.dataFilePath, copies[8].toStdString());
    EXPECT_GT(app().workbench.table().RowCount, 0);
    EXPECT_TRUE(popups.fileRequests.empty());

    // Choosing copies[8] moved it to the front (8,3,7,...), so index 2 is now copies[7], the file
    // removed here.
    ASSERT_TRUE(QFile::remove(copies[7]));
    const std::size_t before = popups.messages().size();
    // Gives the menu a chance to rebuild from the updated list before its entries are read.
    QCoreApplication::processEvents();
    recentMenu()->actions()[2]->trigger();
    ASSERT_EQ(popups.messages().size(), before + 1);
    EXPECT_TRUE(popups.messages().back().text.contains("no longer there"));
    // A missing file is both reported and dropped from the stored list.
    EXPECT_FALSE(ReadRecentPlaces(dir.filePath("recent.ini")).dataFiles.contains(copies[7]));
    QCoreApplication::processEvents();
    // Eight entries minus the missing one leaves seven.
    EXPECT_EQ(recentMenu()->actions().size(), 7);
}

TEST(RecentPlacesFile, KeepsOnlyWhatThisProgramCouldHaveWritten)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("recent.ini");
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue("DataFiles/1", "/data/a.dat");
        ini.setValue("DataFiles/2", "relative/b.dat");
        ini.setValue("DataFiles/3", "/data/a.dat");
        ini.setValue("DataFiles/4", QString(5000, 'x').prepend('/'));
        ini.setValue("DataFiles/5", "/data/./c.dat");
        ini.setValue("DataFiles/9", "/data/beyond-the-eighth.dat");
        ini.setValue("Folders/Data", "not/absolute");
        ini.setValue("Folders/Equation", "/equ");
    }
    const RecentPlaces places = ReadRecentPlaces(file);
    // Only a.dat and c.dat are kept. The relative path, the repeat of a.dat, the overlong path and
    // key 9 (beyond the eighth) are left out, and "/data/./c.dat" comes back as "/data/c.dat".
    EXPECT_EQ(places.dataFiles, (QStringList{"/data/a.dat", "/data/c.dat"}));
    // A relative folder is not kept; the absolute equation folder is.
    EXPECT_TRUE(places.dataFolder.isEmpty());
    EXPECT_EQ(places.equationFolder, "/equ");

    // A file of another size class is nothing this program wrote.
    QFile big(file);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("[DataFiles]\n1=/data/a.dat\n");
    // The 100 KiB padding makes the whole file refused, though its first entry would be valid on
    // its own.
    big.write(QByteArray(100 * 1024, '#'));
    big.close();
    EXPECT_TRUE(ReadRecentPlaces(file).dataFiles.isEmpty());
    // A file that does not exist yields an empty list rather than an error.
    EXPECT_TRUE(ReadRecentPlaces(dir.filePath("missing.ini")).dataFiles.isEmpty());
}

}  // namespace
