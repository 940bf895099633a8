// The resource file against gui/panels/controls.h: every control, its role,
// its callback, the tab pages; and the ways a resource file can be unusable.

#include "tests/ui/panel_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

namespace uitest {
namespace {

// Pairs a control path with the accessible name the control must carry. The path is either a plain
// control name or "TAB#page/CTRL", the two forms widgetOf resolves.
struct Role {
    QString path;
    QString role;
};

// Builds the expected roles for the main panel: 19 fixed controls, 11 entries per channel for 6
// channels, 2 drift-table extras, then 4 graph roles for each of 7 page indices, 115 in all.
std::vector<Role> mainPanelRoles()
{
    std::vector<Role> roles{
        {ctl::SENSOR_SELECT, "sensor model selector"},
        {ctl::SETPOINT_TEMP, "set-point temperature"},
        {ctl::BTN_CALC_CURVES, "calculate curves button"},
        {ctl::BTN_CALC_CF, "calculate CF button"},
        {ctl::BTN_LOAD_DATA, "load data button"},
        {ctl::BTN_SAVE_EQU, "save equation button"},
        {ctl::BTN_LOAD_EQU, "load equation button"},
        {ctl::BTN_RESET_COEFF, "reset coefficients button"},
        {ctl::BTN_UPLOAD, "upload button"},
        {ctl::UPLOAD_LED, "upload indicator"},
        {ctl::UPLOAD_RESULT, "upload result text"},
        {ctl::UPLOAD_PROGRESS, "upload progress"},
        {ctl::UPLOAD_PROGRESS_BAR, "upload progress bar"},
        {ctl::BTN_INTERFACE, "interface button"},
        {ctl::STATUS_TEXT, "status text"},
        {ctl::COMPORT_DISPLAY, "COM port display"},
        {ctl::SERVER_DISPLAY, "server address display"},
        {ctl::TAB_DATA, "data tab control"},
        {ctl::TAB_CF, "CF tab control"},
    };
    // For each channel k, j runs 0..4. For k=2 this yields coeff(0,2)..coeff(4,2), named
    // "coefficient a0 channel 2" through "coefficient a4 channel 2".
    for (int k = 0; k < 6; ++k) {
        for (int j = 0; j < 5; ++j)
            roles.push_back({ctl::coeff(j, k), QStringLiteral("coefficient a%1 channel %2").arg(j).arg(k)});
        roles.push_back({ctl::setPointValue(k), QStringLiteral("set-point value channel %1").arg(k)});
        // The potency control lives on data tab page k, so it is addressed through the page path
        // rather than as a top-level name.
        roles.push_back({QStringLiteral("TAB_DATA#%1/POTENCY").arg(k), QStringLiteral("potency channel %1").arg(k)});
        roles.push_back({ctl::driftBefore(k), QStringLiteral("drift before channel %1").arg(k)});
        roles.push_back({ctl::driftAfter(k), QStringLiteral("drift after channel %1").arg(k)});
        roles.push_back({ctl::rmsResidual(k), QStringLiteral("RMS residual channel %1").arg(k)});
        roles.push_back({ctl::suspectEntries(k), QStringLiteral("suspect entries channel %1").arg(k)});
    }
    roles.push_back({ctl::MEASURED_RANGE, "measured range"});
    roles.push_back({ctl::SETPOINT_WARNING, "set-point warning"});
    // Index 6 is the combined page. Each index covers a page in the first half and its partner 7
    // pages later; for i=2 that is TAB_DATA#2 "data graph channel 2" and TAB_DATA#9 "TL graph
    // channel 2", matching the tab titles checked below.
    for (int i = 0; i < 7; ++i) {
        const QString which = i < 6 ? QStringLiteral("channel %1").arg(i) : QStringLiteral("all channels");
        roles.push_back({QStringLiteral("TAB_DATA#%1/GRAPH").arg(i), "data graph " + which});
        roles.push_back({QStringLiteral("TAB_DATA#%1/GRAPH").arg(i + 7), "TL graph " + which});
        roles.push_back({QStringLiteral("TAB_CF#%1/GRAPH").arg(i), "CF graph " + which});
        roles.push_back({QStringLiteral("TAB_CF#%1/GRAPH").arg(i + 7), "compensated graph " + which});
    }
    return roles;
}

// The interface panel's nine controls are all top-level; none sits on a tab page.
std::vector<Role> interfacePanelRoles()
{
    return {
        {ctl::PROTOCOL, "protocol selector"},    {ctl::COMPORT, "COM port selector"},
        {ctl::BAUDRATE, "baud-rate selector"},   {ctl::SERVER_ADDRESS, "server address field"},
        {ctl::PORT_NUMBER, "port number field"}, {ctl::BTN_TEST, "connect test button"},
        {ctl::STATUS_TEXT, "status text"},       {ctl::BTN_ACCEPT, "accept button"},
        {ctl::ERROR_TEXT, "link error text"},
    };
}

// Checks each path in order. An absent widget fails the ASSERT, which returns only from this
// helper and leaves the remaining roles unchecked; the trace names the failing path.
void expectRoles(ui::Panel& panel, const std::vector<Role>& roles)
{
    for (const Role& r : roles) {
        SCOPED_TRACE(r.path.toStdString());
        QWidget* w = widgetOf(panel, r.path);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->accessibleName(), r.role);
        // A combo box's accessible name is its current text, so its role is
        // published as the description as well.
        if (qobject_cast<QComboBox*>(w)) {
            EXPECT_EQ(w->accessibleDescription(), r.role);
        }
    }
}

using UiLoadingTest = PanelTest;

// The count check comes first so that a role added to or dropped from the list shows up as a size
// mismatch. The sum follows the list: 19 + 6*5 + 6 + 6 + 6*4 + 2 + 7*4 = 115.
TEST_F(UiLoadingTest, EveryControlCarriesItsRole)
{
    // Controls, coefficients, set-point values, potencies, the drift table and
    // its range and warning, page graphs.
    EXPECT_EQ(mainPanelRoles().size(), 19u + 30 + 6 + 6 + 24 + 2 + 28);
    expectRoles(*main_, mainPanelRoles());
    expectRoles(*iface_, interfacePanelRoles());
    // The main panel's window title must match this exact string.
    EXPECT_EQ(main_->title(), "KORVALIX V5.9.0");
}

// Independent of the role lists: every combo box found anywhere under either panel must publish a
// non-empty description equal to its accessible name, so combos missing from the lists are covered
// too.
TEST_F(UiLoadingTest, EveryComboBoxNamesItsRoleInTheDescription)
{
    for (ui::Panel* panel : {main_.get(), iface_.get()})
        for (QComboBox* c : panel->widget()->findChildren<QComboBox*>()) {
            SCOPED_TRACE(c->objectName().toStdString());
            EXPECT_FALSE(c->accessibleDescription().isEmpty());
            EXPECT_EQ(c->accessibleDescription(), c->accessibleName());
        }
}

// Both tab controls hold 14 pages. Pages 0–5 are per channel and page 6 is all channels; pages
// 7–13 repeat that order for the second graph kind.
TEST_F(UiLoadingTest, TabControlsHoldTheirPagesWithGraphsAndPotencies)
{
    auto* data = as<QTabWidget>(*main_, ctl::TAB_DATA);
    auto* cf = as<QTabWidget>(*main_, ctl::TAB_CF);
    ASSERT_TRUE(data && cf);
    ASSERT_EQ(data->count(), 14);
    ASSERT_EQ(cf->count(), 14);
    const QStringList dataTitles{"Data CH0", "Data CH1", "Data CH2", "Data CH3", "Data CH4", "Data CH5", "Data all",
                                 "TL CH0",   "TL CH1",   "TL CH2",   "TL CH3",   "TL CH4",   "TL CH5",   "TL all"};
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        ui::Panel* page = main_->tabPage(ctl::TAB_DATA, i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->title(), dataTitles[i]);
        EXPECT_NE(page->graph(ctl::GRAPH), nullptr);
        // Potency must exist exactly for i < 6. For example, page 6 "Data all" has a graph but no
        // potency spin box.
        EXPECT_EQ(page->has(ctl::POTENCY), i < 6);
        if (i < 6) {
            auto* potency = as<QSpinBox>(*page, ctl::POTENCY);
            ASSERT_NE(potency, nullptr);
            // A potency spin box must accept values 0 through 4 only.
            EXPECT_EQ(potency->minimum(), 0);
            EXPECT_EQ(potency->maximum(), 4);
        }
    }
    // The compensated pages come after the CF pages: no CF page moved.
    const QStringList cfTitles{"CF CH0",   "CF CH1",   "CF CH2",   "CF CH3",   "CF CH4",   "CF CH5",   "CF all",
                               "Comp CH0", "Comp CH1", "Comp CH2", "Comp CH3", "Comp CH4", "Comp CH5", "Comp all"};
    for (int i = 0; i < 14; ++i) {
        // Each CF-side page is checked for its title and its graph; streaming i labels which index
        // failed.
        EXPECT_EQ(main_->tabPage(ctl::TAB_CF, i)->title(), cfTitles[i]) << i;
        EXPECT_NE(main_->tabPage(ctl::TAB_CF, i)->graph(ctl::GRAPH), nullptr) << i;
    }
    // The controls of a page belong to the page, not to the window around it.
    EXPECT_FALSE(main_->has(ctl::GRAPH));
    EXPECT_FALSE(main_->has(ctl::POTENCY));
}

// The checks read the "readOnly" property, which line edits and spin boxes both define. A widget
// without that property yields an invalid QVariant, converts to false and fails. The set-point
// values are checked at channels 0 and 5, the ends of the channel range.
TEST_F(UiLoadingTest, DisplaysThatMatterAreReadOnlyFields)
{
    for (const QString& name :
         QStringList{ctl::STATUS_TEXT, ctl::UPLOAD_RESULT, ctl::SERVER_DISPLAY, ctl::COMPORT_DISPLAY,
                     ctl::UPLOAD_PROGRESS, ctl::setPointValue(0), ctl::setPointValue(5)}) {
        QWidget* w = widgetOf(*main_, name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        EXPECT_TRUE(w->property("readOnly").toBool()) << name.toStdString();
    }
    EXPECT_TRUE(widgetOf(*iface_, ctl::ERROR_TEXT)->property("readOnly").toBool());
    // The accept button must start dimmed right after loading.
    EXPECT_TRUE(iface_->isDimmed(ctl::BTN_ACCEPT));
    // A set-point value spin box must reach 65535.
    EXPECT_EQ(as<QSpinBox>(*main_, ctl::setPointValue(3))->maximum(), 65535);
}

// ---- unusable resource files ----

struct BrokenFile {
    // Labels the case in traces and forms its temporary file name.
    const char* what;
    QString panel;
    // Control paths passed to loadPanel as required; a missing one must make the load fail.
    QStringList required;
    // Transforms a copy of the shipped file's bytes before writing; it returns the new content.
    std::function<QByteArray(QByteArray)> edit;  // null: no file at all
    // A substring the loader's error text must contain.
    QString expectedInError;
};

// Reads the shipped resource file once per test, so every case edits a fresh copy of the same
// bytes.
class UiBrokenResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile f(resourceFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        original_ = f.readAll();
    }
    QByteArray original_;
};

TEST_F(UiBrokenResourceTest, LoadingFailsWithAReason)
{
    // Makes an edit that swaps every occurrence of one string for another. The inner lambda takes
    // the bytes by value, so original_ stays unchanged.
    auto replace = [](const char* from, const char* to) { return [=](QByteArray b) { return b.replace(from, to); }; };
    const std::vector<BrokenFile> cases{
        {"no file", ctl::MAINPANEL, {}, nullptr, "cannot open"},
        {"truncated XML", ctl::MAINPANEL, {}, [](QByteArray b) { return b.left(b.size() / 2); }, "not a valid"},
        {"not XML", ctl::MAINPANEL, {}, [](QByteArray) { return QByteArray("PK\x03\x04 binary junk"); }, "not a valid"},
        {"unknown panel", QStringLiteral("NOPANEL"), {}, [](QByteArray b) { return b; }, "NOPANEL"},
        {"required control missing", ctl::MAINPANEL, mainPanelControls(),
         replace("name=\"BTN_UPLOAD\"", "name=\"BTN_UPLOAD_OLD\""), "BTN_UPLOAD"},
        {"required page control missing",
         ctl::MAINPANEL,
         {"TAB_DATA#3/POTENCY"},
         [](QByteArray b) {
             // Finds page 3's name, then the first POTENCY name after it, and overwrites those 14
             // bytes (name="POTENCY") with a same-length name. Only that page loses its potency,
             // so the error must name the path TAB_DATA#3/POTENCY.
             const int page = b.indexOf("name=\"DATA_PAGE_3\"");
             const int at = b.indexOf("name=\"POTENCY\"", page);
             return b.replace(at, 14, "name=\"POTENCE\"");
         },
         "TAB_DATA#3/POTENCY"},
        {"unknown callback",
         ctl::INTERFACEPANEL,
         {},
         replace("CBF_ButtonAccept", "CBF_ButtonAcept"),
         "CBF_ButtonAcept"},
        {"unknown panel callback", ctl::MAINPANEL, {}, replace("CBF_MAINP", "CBF_MAINPANEL"), "CBF_MAINPANEL"},
    };
    // Each case writes its own file into one temporary directory. The "no file" case writes
    // nothing, so its path does not exist.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const BrokenFile& c : cases) {
        SCOPED_TRACE(c.what);
        // The file name is taken from the case label, e.g. "no file.uir".
        const QString path = dir.filePath(QString::fromLatin1(c.what) + ".uir");
        if (c.edit) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.edit(original_));
        }
        // Every case must fail the same way: no panel, and an error that contains the expected
        // text.
        const ui::LoadResult r = ui::loadPanel(path, c.panel, c.required);
        EXPECT_EQ(r.panel, nullptr);
        EXPECT_TRUE(r.error.contains(c.expectedInError)) << r.error.toStdString();
    }
}

// The accept callback is renamed in an otherwise intact file. Loading the interface panel must
// fail, while the main panel, with its full required list, must still load from the same file.
TEST_F(UiBrokenResourceTest, OnePanelLoadsWhenTheOtherIsBroken)
{
    // A callback name that does not resolve spoils only the panel that holds it.
    QTemporaryDir dir;
    const QString path = dir.filePath("KorvalixV59.uir");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(original_).replace("CBF_ButtonAccept", "CBF_Nowhere"));
    // Closing flushes QFile's buffered writes to disk before the loader opens the path.
    f.close();
    EXPECT_FALSE(ui::loadPanel(path, ctl::INTERFACEPANEL, {}).panel);
    EXPECT_TRUE(ui::loadPanel(path, ctl::MAINPANEL, mainPanelControls()).panel);
}

}  // namespace
}  // namespace uitest
