// The unit and its verdict on the main panel: the serial number field (typed,
// or scanned by a reader that types fast and presses Return) and the verdict
// under the drift table against limits.ini beside the settings file; the
// upload button asks before it sends a FAIL and refuses without a serial where
// plant.ini requires one. Uploads go to the simulator; the records are read
// back from the journal.

#include "app_fixture.h"

#include "records/journal_reader.h"

#include <QApplication>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace korvalix;
using namespace korvalix::test;

namespace {

const QString kData = QStringLiteral(KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat");

// WCAG relative luminance and contrast ratio.
double Luminance(QColor c)
{
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
double Contrast(QColor a, QColor b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

class UnitAndVerdict : public AppTest {
protected:
    void startConnected()
    {
        startWithSimulator({"--firmware", "LUMAVEX3 V1.07"});
        iface().hide();
    }
    void loadExample()
    {
        selectModel(200);
        popups.fileAnswers.push_back({1, kData});
        main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
        enter(main(), ctl::SETPOINT_TEMP, 35);
        ASSERT_EQ(app().workbench.job().model, 200);
        ASSERT_TRUE(app().workbench.job().tablesCurrent);
    }
    void upload() { main().fire(ctl::BTN_UPLOAD, ui::Event::Commit); }
    void writeFile(const QString& name, const QByteArray& text)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The limits are read when the figures are drawn: a set point entered draws them.
    void redrawFigures(int setPoint) { enter(main(), ctl::SETPOINT_TEMP, setPoint); }
    QLineEdit* serialField() { return main().widget()->findChild<QLineEdit*>(ctl::UNIT_SERIAL); }
    // As a barcode reader acting as a keyboard: the characters in a burst, then Return.
    void scan(const QString& serial)
    {
        QLineEdit* field = serialField();
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        QTest::keyClicks(field, serial);
        QTest::keyClick(field, Qt::Key_Return);
    }
    std::vector<QJsonObject> journal()
    {
        std::vector<QJsonObject> out;
        ReadJournal(
            dir.filePath("journal.jsonl").toStdString(), {},
            [&](const JournalEntry& e) {
                if (e.record["outcome"].toString() != "STARTED")
                    out.push_back(e.record);
            },
            [](int, const std::string&) {});
        return out;
    }
    // The shown verdict: the word of whichever of the two labels shows.
    QString shownVerdict()
    {
        EXPECT_NE(main().isCtrlVisible(ctl::VERDICT), main().isCtrlVisible(ctl::VERDICT_FAIL));
        return main().isCtrlVisible(ctl::VERDICT_FAIL) ? main().text(ctl::VERDICT_FAIL) : main().text(ctl::VERDICT);
    }
};

TEST_F(UnitAndVerdict, TheVerdictBesideTheDriftTableFollowsTheLimitsFile)
{
    start();
    writeFile("limits.ini", "[MODEL 200]\nDRIFT AFTER MAX = 0\n");
    loadExample();

    struct Case {
        const char* name;
        QByteArray limits;  // empty: no limits file
        QString verdict;
        bool fail;
        QString inTip;
    };
    const std::vector<Case> cases = {
        {"no limits file", {}, "NO LIMITS", false, "No acceptance limits for model 200"},
        {"limits of another model only", "[MODEL 520]\nDRIFT AFTER MAX = 0\n", "NO LIMITS", false, "model 200"},
        {"within the limits", "[MODEL 200]\nDRIFT AFTER MAX = 50\nRMS MAX = 100000\n", "PASS", false,
         "Within the acceptance limits"},
        {"drift after over its limit", "[MODEL 200]\nDRIFT AFTER MAX = 0\n", "FAIL", true, "CH0 drift after"},
        {"a limit that is no number", "[MODEL 200]\nDRIFT AFTER MAX = half\n", "BAD LIMITS", true, "DRIFT AFTER MAX"},
    };
    int setPoint = 36;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.limits.isEmpty())
            QFile::remove(dir.filePath("limits.ini"));
        else
            writeFile("limits.ini", c.limits);
        redrawFigures(setPoint);
        setPoint = setPoint == 36 ? 35 : 36;
        EXPECT_EQ(shownVerdict(), c.verdict);
        EXPECT_EQ(main().isCtrlVisible(ctl::VERDICT_FAIL), c.fail);
        const QString tip = main().toolTip(c.fail ? ctl::VERDICT_FAIL : ctl::VERDICT);
        EXPECT_TRUE(tip.contains(c.inTip)) << tip.toStdString();
    }
}

// FAIL is a badge whose text reads on its own face whatever the palette:
// red text alone would not on a dark one.
TEST_F(UnitAndVerdict, TheFailBadgeMeetsContrastInLightAndDarkPalettes)
{
    const QPalette light = QApplication::palette();
    struct Restore {
        QPalette p;
        ~Restore() { QApplication::setPalette(p); }
    } restore{light};
    start();
    writeFile("limits.ini", "[MODEL 200]\nDRIFT AFTER MAX = 0\n");
    loadExample();
    ASSERT_EQ(shownVerdict(), "FAIL");
    auto* badge = main().widget()->findChild<QLabel*>(ctl::VERDICT_FAIL);
    ASSERT_NE(badge, nullptr);

    QPalette dark = light;
    for (auto role : {QPalette::Base, QPalette::Window})
        dark.setColor(role, QColor(0x1E, 0x1E, 0x1E));
    for (auto role : {QPalette::Text, QPalette::WindowText})
        dark.setColor(role, QColor(0xE8, 0xE8, 0xE8));
    for (const QPalette& palette : {dark, light}) {
        QApplication::setPalette(palette);
        QApplication::processEvents();
        SCOPED_TRACE(palette.color(QPalette::Window).name().toStdString());
        const QImage image = badge->grab().toImage();
        ASSERT_FALSE(image.isNull());
        // The face is the badge's corner; the text its pixel farthest from it.
        const QColor face = image.pixelColor(0, 0);
        double best = 1.0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                best = std::max(best, Contrast(face, image.pixelColor(x, y)));
        EXPECT_GE(best, 4.5);
    }
}

TEST_F(UnitAndVerdict, AFailIsAskedBeforeSendingAndNoIsTheDefault)
{
    writeFile("limits.ini", "[MODEL 200]\nDRIFT AFTER MAX = 0\n");
    startConnected();
    loadExample();
    const int identified = sim.received().size();

    popups.shown.clear();
    upload();  // no answer given: the question's default, No
    ASSERT_EQ(popups.shown.size(), 1u);
    EXPECT_EQ(popups.shown[0].kind, "confirm");
    EXPECT_TRUE(popups.shown[0].text.contains("outside the acceptance limits")) << popups.shown[0].text.toStdString();
    EXPECT_TRUE(popups.shown[0].text.contains("CH0 drift after"));
    EXPECT_EQ(sim.received().size(), identified);  // nothing reached the sensor
    EXPECT_EQ(main().text(ctl::UPLOAD_SUMMARY), "nothing sent: outside the acceptance limits");

    popups.confirmAnswers.push_back(true);
    upload();
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    EXPECT_GT(sim.received().size(), identified);

    const auto records = journal();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["outcome"].toString(), "NOTHING_SENT");
    EXPECT_EQ(records[1]["outcome"].toString(), "SUCCESS");
    for (const QJsonObject& r : records)
        EXPECT_EQ(r["verdict"].toObject()["result"].toString(), "FAIL");
}

TEST_F(UnitAndVerdict, ABenchThatRequiresASerialRefusesAnUploadWithoutOne)
{
    writeFile("plant.ini", "[QUALITY]\nREQUIRE SERIAL = 1\n");
    startConnected();
    loadExample();
    const int identified = sim.received().size();

    upload();
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_TRUE(popups.messages()[0].text.contains("requires the unit's serial number"));
    EXPECT_EQ(sim.received().size(), identified);
    EXPECT_EQ(main().text(ctl::UPLOAD_SUMMARY), "nothing sent: no unit serial number");

    scan("KV-0042");
    upload();
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    const auto records = journal();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["outcome"].toString(), "NOTHING_SENT");
    EXPECT_EQ(records[1]["unit_serial"].toString(), "KV-0042");
}

// A reader types the serial in a burst and presses Return: the serial is
// taken at once and the upload's record names it; it stays for the next
// file. A serial the job refuses is said with its reason and the field
// shows the one kept.
TEST_F(UnitAndVerdict, AScannedSerialLandsInTheUploadRecordAndStaysFromFileToFile)
{
    startConnected();
    scan("SN 2026-000917/B");
    EXPECT_EQ(app().workbench.job().unitSerial, "SN 2026-000917/B");
    EXPECT_TRUE(popups.shown.empty());
    loadExample();  // another file: the unit stays
    EXPECT_EQ(main().text(ctl::UNIT_SERIAL), "SN 2026-000917/B");
    upload();
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
    auto records = journal();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["unit_serial"].toString(), "SN 2026-000917/B");

    scan(QString(65, QLatin1Char('7')));
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_TRUE(popups.messages()[0].text.contains("at most 64 characters")) << popups.messages()[0].text.toStdString();
    EXPECT_EQ(main().text(ctl::UNIT_SERIAL), "SN 2026-000917/B");
    EXPECT_EQ(app().workbench.job().unitSerial, "SN 2026-000917/B");

    // Blanks a reader adds around the code are dropped.
    scan(QStringLiteral("  KV-77  "));
    EXPECT_EQ(main().text(ctl::UNIT_SERIAL), "KV-77");
    upload();
    records = journal();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]["unit_serial"].toString(), "KV-77");
}

// Typed by hand: leaving the field takes the serial, as it does in the other fields.
TEST_F(UnitAndVerdict, ATypedSerialIsTakenWhenTheFieldIsLeft)
{
    start();
    iface().hide();
    main().widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main().widget()));
    QLineEdit* field = serialField();
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, QStringLiteral("KV-9"));
    EXPECT_EQ(app().workbench.job().unitSerial, "");  // nothing while typing
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), field);
    EXPECT_EQ(app().workbench.job().unitSerial, "KV-9");
}
