// What reaches the callbacks: events delivered by fire(), real mouse and key
// input, window close requests; and that the program's own writes reach none.

#include "tests/ui/panel_fixture.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace uitest {
namespace {

// Fixture for every test below: after the base setup it shows the main panel active, then empties
// the call log, so each test counts only the callbacks its own actions produce and nothing
// recorded while the window was being shown.
class UiUserEventsTest : public PanelTest {
protected:
    void SetUp() override
    {
        // The base setup runs first because main_ is used on the next line.
        PanelTest::SetUp();
        showActive(*main_);
        // Cleared last, after showActive, so anything showing the window recorded is discarded.
        calls().clear();
    }
};

// One row of the fire() table: the panel to fire on, the control path, the event, the callback
// name expected in the log, and where the receiving page panel lies.
struct Delivery {
    const char* panel;  // "main" or "interface"
    QString control;    // as given to fire(), "" for the panel
    ui::Event event;
    const char* callback;
    // Used with `tab` on the last line of the loop to find the page panel the call must report;
    // for "TAB_DATA#5/POTENCY" page is 5 and tab is "TAB_DATA", while -1 and a null tab mean the
    // panel fired on.
    int page;  // index of the expected page panel in `page` of TAB_DATA/TAB_CF, -1 for the window
    const char* tab;
};

TEST_F(UiUserEventsTest, FireDeliversToTheBoundCallback)
{
    // A tab-page control is addressed as "TAB#index/NAME". The graph rows show that one tab binds
    // different callbacks on different pages: pages 2 and 6 of TAB_DATA go to CBF_Graph_Dat, and
    // pages 7 and 13 go to CBF_Graph_TL.
    const Delivery cases[]{
        {"main", "", ui::Event::Close, "CBF_MAINP", -1, nullptr},
        {"main", "", ui::Event::RightDoubleClick, "CBF_MAINP", -1, nullptr},
        {"interface", "", ui::Event::Close, "CBF_INTERFACEP", -1, nullptr},
        {"main", ctl::SENSOR_SELECT, ui::Event::RightClick, "CBF_EditSelectSensor", -1, nullptr},
        {"main", ctl::SETPOINT_TEMP, ui::Event::Commit, "CBF_EditTemp", -1, nullptr},
        {"main", ctl::BTN_CALC_CURVES, ui::Event::Commit, "CBF_ButtonCalcCurves", -1, nullptr},
        {"main", ctl::BTN_CALC_CF, ui::Event::Commit, "CBF_ButtonCalcCalib", -1, nullptr},
        {"main", ctl::BTN_LOAD_DATA, ui::Event::Commit, "CBF_LoadDataFile", -1, nullptr},
        {"main", ctl::BTN_SAVE_EQU, ui::Event::Commit, "CBF_ButtonSaveEquation", -1, nullptr},
        {"main", ctl::BTN_LOAD_EQU, ui::Event::Commit, "CBF_ButtonGetEquation", -1, nullptr},
        {"main", ctl::BTN_RESET_COEFF, ui::Event::Commit, "CBF_ButtonResetCoeff", -1, nullptr},
        {"main", ctl::BTN_UPLOAD, ui::Event::Commit, "CBF_ButtonSendCF", -1, nullptr},
        {"main", ctl::BTN_INTERFACE, ui::Event::RightClick, "CBF_ButtonConnect", -1, nullptr},
        {"main", ctl::STATUS_TEXT, ui::Event::Commit, "CBF_DispStatus", -1, nullptr},
        {"main", ctl::TAB_DATA, ui::Event::Commit, "CBF_TabData", -1, nullptr},
        {"main", ctl::TAB_CF, ui::Event::Commit, "CBF_TabCalCurve", -1, nullptr},
        {"main", "TAB_DATA#2/GRAPH", ui::Event::LeftClick, "CBF_Graph_Dat", 2, "TAB_DATA"},
        {"main", "TAB_DATA#6/GRAPH", ui::Event::RightClick, "CBF_Graph_Dat", 6, "TAB_DATA"},
        {"main", "TAB_DATA#7/GRAPH", ui::Event::LeftClick, "CBF_Graph_TL", 7, "TAB_DATA"},
        {"main", "TAB_DATA#13/GRAPH", ui::Event::RightClick, "CBF_Graph_TL", 13, "TAB_DATA"},
        {"main", "TAB_CF#0/GRAPH", ui::Event::RightClick, "CBF_Graph_CC", 0, "TAB_CF"},
        {"main", "TAB_CF#13/GRAPH", ui::Event::RightClick, "CBF_Graph_Comp", 13, "TAB_CF"},
        {"main", "TAB_DATA#5/POTENCY", ui::Event::Commit, "CBF_EditPotence", 5, "TAB_DATA"},
        {"interface", ctl::PROTOCOL, ui::Event::Commit, "CBF_EditCommunicationProtocol", -1, nullptr},
        {"interface", ctl::COMPORT, ui::Event::RightClick, "CBF_EditSelectComPort", -1, nullptr},
        {"interface", ctl::BAUDRATE, ui::Event::Commit, "CBF_EditSelectBaudrate", -1, nullptr},
        {"interface", ctl::SERVER_ADDRESS, ui::Event::Commit, "CBF_StringIpAdress", -1, nullptr},
        {"interface", ctl::PORT_NUMBER, ui::Event::Commit, "CBF_StringPortNumber", -1, nullptr},
        {"interface", ctl::BTN_TEST, ui::Event::Commit, "CBF_ButtonTryToConnect", -1, nullptr},
        {"interface", ctl::BTN_ACCEPT, ui::Event::RightClick, "CBF_ButtonAccept", -1, nullptr},
    };
    for (const Delivery& d : cases) {
        // Labels each failure with the row's callback and control, so a failing row can be found
        // among the many.
        SCOPED_TRACE(d.callback + (" " + d.control.toStdString()));
        // Cleared for every row so the size check below sees only this row's call.
        calls().clear();
        ui::Panel& panel = QString::fromLatin1(d.panel) == "main" ? *main_ : *iface_;
        // The control name the log should hold is whatever follows the first '/'.
        // "TAB_DATA#2/GRAPH" gives "GRAPH". A plain name has no '/', so indexOf gives -1 and
        // mid(0) keeps the whole name, and "" stays "".
        const QString name = d.control.mid(d.control.indexOf(QLatin1Char('/')) + 1);
        // fire() must hand back the callback's own return value, which resultOf gives for each
        // callback name.
        EXPECT_EQ(panel.fire(d.control, d.event), resultOf(d.callback));
        // ASSERT rather than EXPECT, so front() is never read from an empty list.
        ASSERT_EQ(calls().size(), 1u);
        const Call& c = calls().front();
        EXPECT_EQ(c.callback, d.callback);
        EXPECT_EQ(c.event, d.event);
        EXPECT_EQ(c.control, name);
        // Rows inside a tab expect the page's own panel rather than the main panel, so a graph
        // callback can tell which page it came from.
        ui::Panel* expected = d.page < 0 ? &panel : panel.tabPage(QString::fromLatin1(d.tab), d.page);
        EXPECT_EQ(c.panel, expected);
    }
    // Controls without a callback: nothing runs.
    calls().clear();
    // Neither control has a callback on that panel, so fire() returns 0 and nothing is recorded;
    // STATUS_TEXT is bound on the main panel but not on the interface panel, so bindings are per
    // panel.
    EXPECT_EQ(main_->fire(ctl::coeff(0, 0), ui::Event::Commit), 0);
    EXPECT_EQ(iface_->fire(ctl::STATUS_TEXT, ui::Event::RightClick), 0);
    EXPECT_TRUE(calls().empty());
}

// Every kind of write the program makes (numbers, text, active tab page, ring items, list inserts
// and deletes, page fields) must stay invisible to the callbacks.
TEST_F(UiUserEventsTest, ProgramWritesFireNoCallback)
{
    iface_->display();
    main_->setInt(ctl::SENSOR_SELECT, 300);
    main_->setInt(ctl::SENSOR_SELECT, 333);
    main_->setInt(ctl::SETPOINT_TEMP, 42);
    main_->setText(ctl::STATUS_TEXT, "TIMEOUT");
    main_->setActiveTabPage(ctl::TAB_DATA, 2);
    main_->setActiveTabPage(ctl::TAB_CF, 1);
    main_->tabPage(ctl::TAB_DATA, 1)->setInt(ctl::POTENCY, 2);
    iface_->setInt(ctl::PROTOCOL, 1);
    iface_->setRingItems(ctl::COMPORT, {{"COM2", 2}});
    iface_->setText(ctl::SERVER_ADDRESS, "192.0.2.1");
    iface_->insertComboItem(ctl::SERVER_ADDRESS, 0, "192.0.2.1");
    iface_->deleteComboItems(ctl::SERVER_ADDRESS, 0, -1);
    iface_->setText(ctl::PORT_NUMBER, "10002");
    // Lets queued signals from the writes run, so a callback they set off would be in the log
    // before the check.
    QApplication::processEvents();
    EXPECT_TRUE(calls().empty());

    // Focus passing through fields the program wrote commits nothing either.
    for (const QString& name : QStringList{ctl::PORT_NUMBER, ctl::SERVER_ADDRESS})
        widgetOf(*iface_, name)->setFocus();
    // Moving the focus out of fields the program wrote is the moment a leave-the-field commit
    // would fire, so the focus is passed through each of them before the check.
    as<QPushButton>(*iface_, ctl::BTN_TEST)->setFocus();
    main_->widget()->findChild<QSpinBox*>(ctl::SETPOINT_TEMP)->setFocus();
    as<QPushButton>(*main_, ctl::BTN_UPLOAD)->setFocus();
    // Focus changes are delivered through the event loop, so they are processed before the log is
    // checked.
    QApplication::processEvents();
    EXPECT_TRUE(calls().empty());
}

// A real left click on a button gives exactly one Commit, rather than one call for the press and
// another for the release.
TEST_F(UiUserEventsTest, ButtonClickCommitsOnce)
{
    QTest::mouseClick(as<QPushButton>(*main_, ctl::BTN_CALC_CF), Qt::LeftButton);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].callback, "CBF_ButtonCalcCalib");
    EXPECT_EQ(calls()[0].event, ui::Event::Commit);

    // A dimmed button gives nothing.
    main_->setDimmed(ctl::BTN_CALC_CF, true);
    // Once dimmed, neither button reaches the callback; the count stays at the 1 left by the first
    // click.
    QTest::mouseClick(as<QPushButton>(*main_, ctl::BTN_CALC_CF), Qt::LeftButton);
    QTest::mouseClick(as<QPushButton>(*main_, ctl::BTN_CALC_CF), Qt::RightButton);
    EXPECT_EQ(calls().size(), 1u);
}

// A real right click must reach the control's callback as RightClick, and no context menu may open
// in its place.
TEST_F(UiUserEventsTest, RightClickReachesTheCallbackWithoutAMenu)
{
    const struct {
        ui::Panel* panel;
        QString control;
        const char* callback;
    } cases[]{
        {main_.get(), ctl::SENSOR_SELECT, "CBF_EditSelectSensor"},
        {main_.get(), ctl::BTN_INTERFACE, "CBF_ButtonConnect"},
        {iface_.get(), ctl::PORT_NUMBER, "CBF_StringPortNumber"},
        {iface_.get(), ctl::BAUDRATE, "CBF_EditSelectBaudrate"},
    };
    // The cases include interface-panel controls, so that window is shown as well as the main one.
    showActive(*iface_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callback);
        calls().clear();
        QWidget* w = widgetOf(*c.panel, c.control);
        // The click lands 5,5 pixels inside the control, away from its edge.
        QTest::mouseClick(w, Qt::RightButton, {}, QPoint(5, 5));
        // A context menu or queued call would only appear once the event loop has run.
        QApplication::processEvents();
        EXPECT_EQ(calls().size(), 1u);
        // Checks both that there is exactly one call and that it is this callback with RightClick.
        EXPECT_EQ(countOf(c.callback, ui::Event::RightClick), 1);
        // A visible top-level QMenu would mean a context menu opened after all.
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QMenu*>(top) && top->isVisible());
    }

    // The editor inside the editable address list belongs to the list.
    calls().clear();
    // A right click on the combo box's inner line edit is reported to the address list's callback,
    // as if the list itself had been clicked.
    QTest::mouseClick(as<QComboBox>(*iface_, ctl::SERVER_ADDRESS)->lineEdit(), Qt::RightButton);
    EXPECT_EQ(countOf("CBF_StringIpAdress", ui::Event::RightClick), 1);
    // A field without a callback keeps its ordinary behaviour and reports nothing.
    calls().clear();
    // The coefficient field has no callback, so a right-button press and release must leave the
    // log empty.
    QTest::mousePress(as<QLineEdit>(*main_, ctl::coeff(0, 0)), Qt::RightButton);
    QTest::mouseRelease(as<QLineEdit>(*main_, ctl::coeff(0, 0)), Qt::RightButton);
    EXPECT_TRUE(calls().empty());
}

// A spin box commits once for each value the user actually changes (on Enter, an arrow step or
// leaving the field), never per keystroke and never for an unchanged value.
TEST_F(UiUserEventsTest, SpinBoxCommitsOncePerUserChange)
{
    auto* temp = as<QSpinBox>(*main_, ctl::SETPOINT_TEMP);
    // A program write sets a known start of 25, so the typed 150 is a real change.
    main_->setInt(ctl::SETPOINT_TEMP, 25);
    temp->setFocus();
    temp->selectAll();
    QTest::keyClicks(temp, "150");
    EXPECT_TRUE(calls().empty());  // not while typing
    QTest::keyClick(temp, Qt::Key_Enter);
    EXPECT_EQ(countOf("CBF_EditTemp", ui::Event::Commit), 1);
    // The committed value is already in place when the callback runs.
    EXPECT_EQ(main_->intValue(ctl::SETPOINT_TEMP), 150);

    // Enter again, and leaving the field, without a change: nothing.
    QTest::keyClick(temp, Qt::Key_Enter);
    as<QPushButton>(*main_, ctl::BTN_UPLOAD)->setFocus();
    QApplication::processEvents();
    // Still the single commit from the first Enter.
    EXPECT_EQ(calls().size(), 1u);

    // An arrow step is a change of its own.
    temp->setFocus();
    // One Up step moves 150 to 151 and commits at once, without Enter.
    QTest::keyClick(temp, Qt::Key_Up);
    EXPECT_EQ(countOf("CBF_EditTemp", ui::Event::Commit), 2);
    EXPECT_EQ(main_->intValue(ctl::SETPOINT_TEMP), 151);

    // Typing and then leaving the field commits once.
    temp->selectAll();
    // selectAll lets "30" replace 151; leaving the field then commits, making 3.
    QTest::keyClicks(temp, "30");
    as<QPushButton>(*main_, ctl::BTN_UPLOAD)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(countOf("CBF_EditTemp", ui::Event::Commit), 3);

    // After the program has written a value, the same value typed is no change.
    main_->setInt(ctl::SETPOINT_TEMP, 99);
    temp->setFocus();
    temp->selectAll();
    QTest::keyClicks(temp, "99");
    QTest::keyClick(temp, Qt::Key_Return);
    EXPECT_EQ(countOf("CBF_EditTemp", ui::Event::Commit), 3);

    // The potency field of a page reports to that page's panel.
    main_->setActiveTabPage(ctl::TAB_DATA, 4);
    QApplication::processEvents();
    ui::Panel* page = main_->tabPage(ctl::TAB_DATA, 4);
    auto* potency = as<QSpinBox>(*page, ctl::POTENCY);
    potency->setFocus();
    QTest::keyClick(potency, Qt::Key_Down);
    ASSERT_EQ(countOf("CBF_EditPotence", ui::Event::Commit), 1);
    // The commit names the page's panel, not the main panel.
    EXPECT_EQ(calls().back().panel, page);
    EXPECT_EQ(page->intValue(ctl::POTENCY), 3);
}

// Line edits commit on Enter only when the text changed, and an editable address list commits
// typed text and history picks while leaving its entries to the callback.
TEST_F(UiUserEventsTest, TextFieldsCommitChangedText)
{
    showActive(*iface_);
    auto* port = as<QLineEdit>(*iface_, ctl::PORT_NUMBER);
    port->setFocus();
    port->selectAll();
    // selectAll makes the typed port replace whatever text was there.
    QTest::keyClicks(port, "10002");
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(countOf("CBF_StringPortNumber", ui::Event::Commit), 1);
    EXPECT_EQ(iface_->text(ctl::PORT_NUMBER), "10002");
    // Leaving the field after Enter, with nothing changed since: no second commit.
    as<QPushButton>(*iface_, ctl::BTN_TEST)->setFocus();
    QApplication::processEvents();
    // Leaving the field after Enter, with nothing changed since, adds no second commit; the count
    // stays 1.
    EXPECT_EQ(calls().size(), 1u);

    auto* address = as<QComboBox>(*iface_, ctl::SERVER_ADDRESS);
    address->lineEdit()->setFocus();
    // Keys go where the user's keys go: to the widget that has the focus.
    QWidget* typing = QApplication::focusWidget();
    ASSERT_TRUE(typing == address || typing == address->lineEdit());
    QTest::keyClicks(typing, "192.0.2.77");
    QTest::keyClick(typing, Qt::Key_Return);
    EXPECT_EQ(countOf("CBF_StringIpAdress", ui::Event::Commit), 1);
    EXPECT_EQ(iface_->text(ctl::SERVER_ADDRESS), "192.0.2.77");
    // The list is the callback's business: Enter inserts nothing by itself.
    EXPECT_EQ(iface_->comboItemCount(ctl::SERVER_ADDRESS), 0);

    // Picking an entry of the history commits it.
    iface_->insertComboItem(ctl::SERVER_ADDRESS, 0, "older.example");
    // Cleared after the insert so only the pick below is counted.
    calls().clear();
    // With a single entry, Down selects it; the selection counts as a user change and commits that
    // entry's text.
    QTest::keyClick(typing, Qt::Key_Down);
    EXPECT_EQ(countOf("CBF_StringIpAdress", ui::Event::Commit), 1);
    EXPECT_EQ(iface_->text(ctl::SERVER_ADDRESS), "older.example");
}

// Measured: the list matched its history without case, so Enter on "HOST"
// put the entry "host" in its place, and Enter on text equal to an entry
// other than the current one committed twice.
TEST_F(UiUserEventsTest, AddressEnterCommitsOnceExactlyWhatWasTyped)
{
    // Each case types over the current entry, presses Return and must give exactly one commit,
    // with the text as typed and the list unchanged.
    showActive(*iface_);
    auto* address = as<QComboBox>(*iface_, ctl::SERVER_ADDRESS);
    // "HOST" differs from the entry "host" only by case, "host" matches an entry that is not the
    // current one, and "Other" differs from the current "other" only by case.
    for (const QString typed : {"HOST", "host", "Other"}) {
        SCOPED_TRACE(typed.toStdString());
        // The list is rebuilt every round so no case inherits the last one's entries or text; two
        // inserts at 0 leave "other" before "host".
        iface_->deleteComboItems(ctl::SERVER_ADDRESS, 0, -1);
        iface_->insertComboItem(ctl::SERVER_ADDRESS, 0, "host");
        iface_->insertComboItem(ctl::SERVER_ADDRESS, 0, "other");
        iface_->setText(ctl::SERVER_ADDRESS, "other");
        address->lineEdit()->setFocus();
        // Selecting all makes the typed text replace "other" rather than be added to it.
        address->lineEdit()->selectAll();
        calls().clear();
        // Keys go where the user's keys go: to the widget that has the focus.
        QWidget* typing = QApplication::focusWidget();
        ASSERT_TRUE(typing == address || typing == address->lineEdit());
        QTest::keyClicks(typing, typed);
        QTest::keyClick(typing, Qt::Key_Return);
        // A second, queued commit would surface here, before the count is checked.
        QApplication::processEvents();
        EXPECT_EQ(countOf("CBF_StringIpAdress", ui::Event::Commit), 1);
        EXPECT_EQ(iface_->text(ctl::SERVER_ADDRESS), typed);
        // Still exactly the two entries inserted above: Return added nothing and replaced nothing.
        EXPECT_EQ(iface_->comboItemCount(ctl::SERVER_ADDRESS), 2);
    }
}

// A keyboard step on the focused baud-rate list counts as the user picking, and commits once with
// the new index.
TEST_F(UiUserEventsTest, RingCommitsWhenTheUserPicks)
{
    showActive(*iface_);
    auto* baud = as<QComboBox>(*iface_, ctl::BAUDRATE);
    baud->setFocus();
    QTest::keyClick(baud, Qt::Key_Up);
    EXPECT_EQ(countOf("CBF_EditSelectBaudrate", ui::Event::Commit), 1);
    EXPECT_EQ(iface_->intValue(ctl::BAUDRATE), 3);
}

// Left and right clicks on a chart each give one call carrying their own event; both go to
// CBF_Graph_CC, which is bound to page 6 of TAB_CF.
TEST_F(UiUserEventsTest, GraphClicksReportLeftAndRight)
{
    // The page is made active and the switch processed, so its chart has a real size before the
    // click.
    main_->setActiveTabPage(ctl::TAB_CF, 6);
    QApplication::processEvents();
    ui::Panel* page = main_->tabPage(ctl::TAB_CF, 6);
    auto* view = as<QChartView>(*page, ctl::GRAPH);
    ASSERT_NE(view, nullptr);
    // A QChartView is a QGraphicsView, whose mouse input arrives on the viewport, so the clicks go
    // to the viewport's centre.
    const QPoint inside = view->viewport()->rect().center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, inside);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, inside);
    // Exactly two calls, in click order.
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].event, ui::Event::LeftClick);
    EXPECT_EQ(calls()[1].event, ui::Event::RightClick);
    EXPECT_EQ(calls()[0].callback, "CBF_Graph_CC");
    EXPECT_EQ(calls()[0].panel, page);
    EXPECT_EQ(calls()[0].control, ctl::GRAPH);
}

// A right double click on empty window area reaches the panel callback with an empty control,
// whether it lands on the window or on a tab page.
TEST_F(UiUserEventsTest, RightDoubleClickOnTheBackgroundReachesThePanel)
{
    QWidget* window = main_->widget();
    const QPoint margin(2, 2);  // inside the window, outside every control
    // What lies there is the background of the window's (scrolling) content.
    QWidget* background = window->childAt(margin) ? window->childAt(margin) : window;
    ASSERT_TRUE(background == window || (background->objectName().isEmpty() && !background->isWindow()));
    // mouseDClick takes coordinates local to its target, so the window point is mapped into the
    // background widget.
    const QPoint at = background->mapFrom(window, margin);
    QTest::mouseDClick(background, Qt::RightButton, {}, at);
    EXPECT_EQ(countOf("CBF_MAINP", ui::Event::RightDoubleClick), 1);
    EXPECT_EQ(calls().size(), 1u);

    // A left double click is nothing to the panel.
    QTest::mouseDClick(background, Qt::LeftButton, {}, at);
    // A left double click adds no call; the count stays 1.
    EXPECT_EQ(calls().size(), 1u);

    // The background of a tab page is the window's background too.
    main_->setActiveTabPage(ctl::TAB_DATA, 0);
    QApplication::processEvents();
    QWidget* page = main_->tabPage(ctl::TAB_DATA, 0)->widget();
    const QWidget* caption = page->findChild<QWidget*>("DEGREE_LABEL");
    // A point 20 pixels left of the label, at the label's vertical centre.
    const QPoint pageBackground(caption->geometry().left() - 20, caption->geometry().center().y());
    // Asserts that the point is on the page itself and not on a child control.
    ASSERT_EQ(page->childAt(pageBackground), nullptr);
    QTest::mouseDClick(page, Qt::RightButton, {}, pageBackground);
    // Reported to the main panel's CBF_MAINP, making 2 in all.
    EXPECT_EQ(countOf("CBF_MAINP", ui::Event::RightDoubleClick), 2);
    EXPECT_EQ(calls().size(), 2u);
}

// Closing either window sends Close to its panel callback, and the window stays displayed.
TEST_F(UiUserEventsTest, ClosingAWindowAsksItsCallbackAndKeepsItOpen)
{
    showActive(*iface_);
    // QWidget::close() returns false when the close was refused, and the window remains displayed.
    EXPECT_FALSE(main_->widget()->close());
    EXPECT_TRUE(main_->isDisplayed());
    EXPECT_FALSE(iface_->widget()->close());
    EXPECT_TRUE(iface_->isDisplayed());
    // One Close per window, main first; the second call names the interface panel with an empty
    // control.
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(countOf("CBF_MAINP", ui::Event::Close), 1);
    EXPECT_EQ(countOf("CBF_INTERFACEP", ui::Event::Close), 1);
    EXPECT_EQ(calls()[1].panel, iface_.get());
    EXPECT_TRUE(calls()[1].control.isEmpty());
}

}  // namespace
}  // namespace uitest
