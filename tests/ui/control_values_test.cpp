// Values written by the program and read back, by kind of control.

#include "tests/ui/panel_fixture.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace uitest {
namespace {

using UiControlValuesTest = PanelTest;

// Each case goes through the one coefficient field coeff(3, 2): the double read back must equal
// the one written, and the text shown must be as short as "0.1" yet complete enough that strtod
// gives the same double back, so 2043.6634781234567 shows as "2043.6634781234568", the nearest
// double's form.
TEST_F(UiControlValuesTest, CoefficientFieldHoldsAndShowsTheExactDouble)
{
    struct Case {
        double value;
        const char* shown;
    };
    // The cases include zero of both signs, the smallest positive subnormal (5e-324) and the
    // largest finite double, so the exponent is written at both ends of the range.
    const Case cases[]{
        {1.2345678901234567e-9, "1.2345678901234566e-09"},  // the double nearest to the literal
        {-3.141592653589793, "-3.141592653589793"},
        {2043.6634781234567, "2043.6634781234568"},
        {0.1, "0.1"},
        {1000.0, "1000"},
        {0.0, "0"},
        {-0.0, "-0"},
        {1e300, "1e+300"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        main_->setDouble(ctl::coeff(3, 2), c.value);
        const double back = main_->doubleValue(ctl::coeff(3, 2));
        // EXPECT_EQ alone treats 0.0 and -0.0 as equal, so the sign bit is compared on its own;
        // this is what catches a field that turns -0.0 into 0.
        EXPECT_EQ(std::signbit(back), std::signbit(c.value));
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(main_->text(ctl::coeff(3, 2)), QString::fromLatin1(c.shown));
        // Full: the text alone gives the double back.
        EXPECT_EQ(std::strtod(c.shown, nullptr), c.value);
    }
}

TEST_F(UiControlValuesTest, CoefficientFieldTakesWhatTheUserTypes)
{
    // The panel is shown and made active first so that the focus changes below take effect on the
    // field.
    showActive(*main_);
    auto* field = as<QLineEdit>(*main_, ctl::coeff(1, 4));
    // The field starts at 7.25 and is then overwritten through selectAll and typing, so the values
    // checked next can only come from the keys.
    main_->setDouble(ctl::coeff(1, 4), 7.25);

    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "-2.5e-3");
    // Read before the edit is finished: the typed number counts already.
    EXPECT_EQ(main_->doubleValue(ctl::coeff(1, 4)), -2.5e-3);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(main_->doubleValue(ctl::coeff(1, 4)), -2.5e-3);
    // After Return the text is rewritten in the field's own form: "-2.5e-3" becomes "-0.0025", as
    // setDouble would show it.
    EXPECT_EQ(field->text(), "-0.0025");

    // Half-typed input that cannot be a number falls back to the value held.
    field->selectAll();
    // "1e-" is still a possible start of a number, so it is let in as text while reads keep the
    // last good value; losing focus at the next step puts back the held value's text.
    QTest::keyClicks(field, "1e-");
    EXPECT_EQ(main_->doubleValue(ctl::coeff(1, 4)), -2.5e-3);
    field->clearFocus();
    EXPECT_EQ(field->text(), "-0.0025");

    // Letters never get in.
    field->setFocus();
    field->selectAll();
    // The letters are refused as they are typed, so only "12" remains in the field.
    QTest::keyClicks(field, "12abc");
    EXPECT_EQ(field->text(), "12");
}

// A ring is read and written by item value, not by item text: value 520 selects and shows the item
// "520  LUMAVEX3 TZU".
TEST_F(UiControlValuesTest, RingsReadAndWriteItemValues)
{
    main_->setInt(ctl::SENSOR_SELECT, 520);
    EXPECT_EQ(main_->intValue(ctl::SENSOR_SELECT), 520);
    EXPECT_EQ(main_->text(ctl::SENSOR_SELECT), "520  LUMAVEX3 TZU");
    main_->setInt(ctl::SENSOR_SELECT, 0);
    EXPECT_EQ(main_->intValue(ctl::SENSOR_SELECT), 0);
    EXPECT_EQ(main_->comboItemCount(ctl::SENSOR_SELECT), 12);

    // A value without an item is kept as an item of its own.
    main_->setInt(ctl::SENSOR_SELECT, 777);
    EXPECT_EQ(main_->intValue(ctl::SENSOR_SELECT), 777);
    // The 12 items present before, plus the one made for 777.
    EXPECT_EQ(main_->comboItemCount(ctl::SENSOR_SELECT), 13);

    // The baud rate items carry the values 0 to 4 in this order, so value i shows rates[i].
    const char* rates[]{"9600", "19200", "38400", "57600", "115200"};
    for (int i = 0; i < 5; ++i) {
        iface_->setInt(ctl::BAUDRATE, i);
        EXPECT_EQ(iface_->intValue(ctl::BAUDRATE), i);
        EXPECT_EQ(iface_->text(ctl::BAUDRATE), rates[i]);
    }
    iface_->setInt(ctl::PROTOCOL, 1);
    EXPECT_EQ(iface_->text(ctl::PROTOCOL), "TCP/IP");
    iface_->setInt(ctl::PROTOCOL, 0);
    EXPECT_EQ(iface_->text(ctl::PROTOCOL), "RS-232");

    // New items keep the value shown when they still offer it.
    iface_->setRingItems(ctl::COMPORT, {{"COM1", 1}, {"COM3", 3}});
    iface_->setInt(ctl::COMPORT, 3);
    // COM1 goes and COM3 gets a new text, and the item for value 3 moves from index 1 to index 0;
    // the selection follows the value 3, not the index or the text.
    iface_->setRingItems(ctl::COMPORT, {{"COM3  /dev/ttyUSB0", 3}, {"COM7  /dev/ttyACM0", 7}});
    EXPECT_EQ(iface_->intValue(ctl::COMPORT), 3);
    EXPECT_EQ(iface_->text(ctl::COMPORT), "COM3  /dev/ttyUSB0");
}

TEST_F(UiControlValuesTest, NumericFieldsKeepTheirValues)
{
    // Values above the valid temperatures must be enterable; the program clamps them.
    main_->setInt(ctl::SETPOINT_TEMP, 150);
    EXPECT_EQ(main_->intValue(ctl::SETPOINT_TEMP), 150);
    // Read back unchanged, with no clamping by the field.
    main_->setInt(ctl::setPointValue(2), 65535);
    EXPECT_EQ(main_->intValue(ctl::setPointValue(2)), 65535);
    main_->setInt(ctl::COMPORT_DISPLAY, 12);
    EXPECT_EQ(main_->intValue(ctl::COMPORT_DISPLAY), 12);

    main_->setDouble(ctl::UPLOAD_PROGRESS, 600.0);
    EXPECT_DOUBLE_EQ(main_->doubleValue(ctl::UPLOAD_PROGRESS), 600.0);
    main_->setInt(ctl::UPLOAD_PROGRESS_BAR, 600);
    EXPECT_EQ(main_->intValue(ctl::UPLOAD_PROGRESS_BAR), 600);
    // One decimal place, so 600.0 is held exactly and EXPECT_DOUBLE_EQ is met.
    EXPECT_EQ(as<QDoubleSpinBox>(*main_, ctl::UPLOAD_PROGRESS)->decimals(), 1);

    // Integer reads of a double truncate toward zero.
    main_->setDouble(ctl::coeff(0, 0), -2.9);
    // -2.9 gives -2, not -3 as floor would.
    EXPECT_EQ(main_->intValue(ctl::coeff(0, 0)), -2);
    main_->setDouble(ctl::coeff(0, 0), 1e30);
    // 1e30 is beyond int, and the read is expected to saturate at the largest int.
    EXPECT_EQ(main_->intValue(ctl::coeff(0, 0)), std::numeric_limits<int>::max());
}

TEST_F(UiControlValuesTest, TextsOfFieldsAndDisplays)
{
    main_->setText(ctl::STATUS_TEXT, "LUMAVEX3 TZU V2.13");
    EXPECT_EQ(main_->text(ctl::STATUS_TEXT), "LUMAVEX3 TZU V2.13");
    iface_->setText(ctl::ERROR_TEXT, "UnableToEstablishConnection\nCheck the server.");
    EXPECT_EQ(iface_->text(ctl::ERROR_TEXT), "UnableToEstablishConnection\nCheck the server.");
    iface_->setText(ctl::SERVER_ADDRESS, "192.0.2.10");
    EXPECT_EQ(iface_->text(ctl::SERVER_ADDRESS), "192.0.2.10");
    // setText on the editable ring only sets its edit text; no history item is added.
    EXPECT_EQ(iface_->comboItemCount(ctl::SERVER_ADDRESS), 0);

    // The port number holds at most 31 characters, an address 255.
    iface_->setText(ctl::PORT_NUMBER, QString(40, QLatin1Char('9')));
    // 40 nines are cut to the first 31.
    EXPECT_EQ(iface_->text(ctl::PORT_NUMBER).size(), 31);
    auto* address = as<QComboBox>(*iface_, ctl::SERVER_ADDRESS);
    // The address limit is read from the ring's line edit instead of being typed out.
    EXPECT_EQ(address->lineEdit()->maxLength(), 255);
}

TEST_F(UiControlValuesTest, DimmedVisibleAndColourAreAsSet)
{
    main_->setDimmed(ctl::BTN_UPLOAD, true);
    EXPECT_TRUE(main_->isDimmed(ctl::BTN_UPLOAD));
    main_->setDimmed(ctl::BTN_UPLOAD, false);
    EXPECT_FALSE(main_->isDimmed(ctl::BTN_UPLOAD));

    // The panel is not shown: visibility still reports what was set, and a
    // caption goes with its control.
    ASSERT_FALSE(iface_->isDisplayed());
    iface_->setCtrlVisible(ctl::COMPORT, false);
    iface_->setCtrlVisible(ctl::SERVER_ADDRESS, true);
    EXPECT_FALSE(iface_->isCtrlVisible(ctl::COMPORT));
    EXPECT_TRUE(iface_->isCtrlVisible(ctl::SERVER_ADDRESS));
    // The caption is found by the control's name plus "_LABEL"; isHidden is used because it
    // reports an explicit hide even on a panel not shown, where isVisible would be false for every
    // child.
    EXPECT_TRUE(iface_->widget()->findChild<QLabel*>("COMPORT_LABEL")->isHidden());
    iface_->setCtrlVisible(ctl::COMPORT, true);
    EXPECT_TRUE(iface_->isCtrlVisible(ctl::COMPORT));
    EXPECT_FALSE(iface_->widget()->findChild<QLabel*>("COMPORT_LABEL")->isHidden());

    // Colours are 0xRRGGBB values and read back as unsigned.
    main_->setColour(ctl::UPLOAD_LED, 0xFF0000);
    EXPECT_EQ(main_->colour(ctl::UPLOAD_LED), 0xFF0000u);
    main_->setColour(ctl::UPLOAD_LED, 0xE0E0E0);
    EXPECT_EQ(main_->colour(ctl::UPLOAD_LED), 0xE0E0E0u);
    iface_->setColour(ctl::SERVER_ADDRESS, 0xE0E0E0);
    EXPECT_EQ(iface_->colour(ctl::SERVER_ADDRESS), 0xE0E0E0u);
}

TEST_F(UiControlValuesTest, ServerAddressHistoryListOperations)
{
    // Typed text first, so the list operations below can be shown to leave it alone.
    iface_->setText(ctl::SERVER_ADDRESS, "typed.example");
    // Each insert goes to index 0, so c, b, a inserted in turn end as a, b, c.
    for (const char* a : {"c.example", "b.example", "a.example"})
        iface_->insertComboItem(ctl::SERVER_ADDRESS, 0, a);
    EXPECT_EQ(iface_->comboItemCount(ctl::SERVER_ADDRESS), 3);
    EXPECT_EQ(iface_->comboItem(ctl::SERVER_ADDRESS, 0), "a.example");
    EXPECT_EQ(iface_->comboIndexOf(ctl::SERVER_ADDRESS, "c.example"), 2);
    EXPECT_EQ(iface_->comboIndexOf(ctl::SERVER_ADDRESS, "C.example"), -1);  // exact, case included
    EXPECT_EQ(iface_->comboIndexOf(ctl::SERVER_ADDRESS, "c.exampl"), -1);
    // List changes leave the text being edited alone.
    EXPECT_EQ(iface_->text(ctl::SERVER_ADDRESS), "typed.example");

    // One item from index 1 goes: a, b, c becomes a, c.
    iface_->deleteComboItems(ctl::SERVER_ADDRESS, 1, 1);
    EXPECT_EQ(iface_->comboItemCount(ctl::SERVER_ADDRESS), 2);
    EXPECT_EQ(iface_->comboItem(ctl::SERVER_ADDRESS, 1), "c.example");
    iface_->insertComboItem(ctl::SERVER_ADDRESS, 2, "d.example");
    // After d is added at index 2 (a, c, d), a count of -1 deletes from index 1 to the end,
    // leaving only a.
    iface_->deleteComboItems(ctl::SERVER_ADDRESS, 1, -1);
    EXPECT_EQ(iface_->comboItemCount(ctl::SERVER_ADDRESS), 1);
    EXPECT_EQ(iface_->comboItem(ctl::SERVER_ADDRESS, 0), "a.example");
    // From index 0 with count -1 the whole list goes, while the typed text stays.
    iface_->deleteComboItems(ctl::SERVER_ADDRESS, 0, -1);
    EXPECT_EQ(iface_->comboItemCount(ctl::SERVER_ADDRESS), 0);
    EXPECT_EQ(iface_->text(ctl::SERVER_ADDRESS), "typed.example");
}

TEST_F(UiControlValuesTest, TabPagesAreStablePanels)
{
    // The same pointer on every call, so a caller may keep it.
    ui::Panel* page = main_->tabPage(ctl::TAB_DATA, 3);
    EXPECT_EQ(main_->tabPage(ctl::TAB_DATA, 3), page);
    EXPECT_NE(main_->tabPage(ctl::TAB_DATA, 4), page);
    // Pages run 0 to 13, so 14 is out of range and gives null, as -1 does.
    EXPECT_EQ(main_->tabPage(ctl::TAB_DATA, 14), nullptr);
    EXPECT_EQ(main_->tabPage(ctl::TAB_CF, -1), nullptr);

    // The resource file opens on the all-channels pages of TL and CF.
    EXPECT_EQ(main_->activeTabPage(ctl::TAB_DATA), 13);
    EXPECT_EQ(main_->activeTabPage(ctl::TAB_CF), 6);
    main_->setActiveTabPage(ctl::TAB_DATA, 6);
    EXPECT_EQ(main_->activeTabPage(ctl::TAB_DATA), 6);

    // Each page's potency is its own.
    main_->tabPage(ctl::TAB_DATA, 2)->setInt(ctl::POTENCY, 2);
    main_->tabPage(ctl::TAB_DATA, 5)->setInt(ctl::POTENCY, 1);
    EXPECT_EQ(main_->tabPage(ctl::TAB_DATA, 2)->intValue(ctl::POTENCY), 2);
    EXPECT_EQ(main_->tabPage(ctl::TAB_DATA, 5)->intValue(ctl::POTENCY), 1);
    // An untouched page keeps its starting potency of 4.
    EXPECT_EQ(main_->tabPage(ctl::TAB_DATA, 0)->intValue(ctl::POTENCY), 4);
}

}  // namespace
}  // namespace uitest
