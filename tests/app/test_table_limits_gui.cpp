// What does not fit the sensor through the real panels: a set-point value
// beyond its 16 bits (or at or below 0) is said beside the set point and never
// uploaded; a data file whose rows run into zero bytes is refused at that row.

#include "app_fixture.h"

#include "records/journal_reader.h"

#include <QJsonObject>

#include <sys/types.h>
#include <unistd.h>

using namespace korvalix;
using namespace korvalix::test;

class TableLimits : public AppTest {
protected:
    void upload() { main().fire(ctl::BTN_UPLOAD, ui::Event::Commit); }
    QJsonObject lastRecord()
    {
        QJsonObject last;
        ReadJournal(
            dir.filePath("journal.jsonl").toStdString(), {},
            [&](const JournalEntry& e) {
                if (e.record["outcome"].toString() != "STARTED")
                    last = e.record;
            },
            [](std::int64_t, const std::string&) {});
        return last;
    }
};

// Measured: a0 = 66000 gave the set-point value 464 in the tables and the
// upload said SUCCESS.
TEST_F(TableLimits, ASetPointValueOutsideSixteenBitsIsWarnedAndNotUploaded)
{
    startWithSimulator({"--firmware", "LUMAVEX3 V1.07"});
    iface().hide();
    const struct {
        double a0;          // of CH1, the others the constant 1000
        const char* value;  // the set-point value named; empty: it fits
    } cases[]{
        {65535.0, ""}, {65536.0, "65536"}, {66000.0, "66000"}, {0.5, "0"}, {-5.0, "-5"},
    };
    int frames = 1;  // the identification
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a0);
        popups.shown.clear();
        main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
        main().setDouble(ctl::coeff(0, 1), c.a0);
        main().fire(ctl::coeff(0, 1), ui::Event::Commit);
        enter(main(), ctl::SETPOINT_TEMP, 35);
        main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
        const QString value = QString::fromLatin1(c.value);
        if (value.isEmpty()) {
            EXPECT_EQ(main().text(ctl::SETPOINT_WARNING), "");
            EXPECT_FALSE(main().isCtrlVisible(ctl::SETPOINT_WARNING));
            upload();
            EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
            EXPECT_TRUE(popups.shown.empty());
            frames += 4;  // the parameter request and three tables
            EXPECT_EQ(sim.received().size(), frames);
            continue;
        }
        EXPECT_EQ(main().text(ctl::SETPOINT_WARNING).toStdString(),
                  ("CH1 set-point value " + value + " outside 1\u202665535").toStdString());
        EXPECT_TRUE(main().isCtrlVisible(ctl::SETPOINT_WARNING));
        upload();
        EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "FAILURE");
        ASSERT_EQ(popups.messages().size(), 1u);
        const QString cause = "the set-point value (TL at 35 \u00B0C) is " + value + ", outside 1..65535";
        EXPECT_TRUE(popups.messages()[0].text.contains("channel CH1")) << popups.messages()[0].text.toStdString();
        EXPECT_TRUE(popups.messages()[0].text.contains(cause)) << popups.messages()[0].text.toStdString();
        EXPECT_EQ(sim.received().size(), frames);  // nothing reached the sensor
        const QJsonObject record = lastRecord();
        EXPECT_EQ(record["outcome"].toString(), "NOTHING_SENT");
        EXPECT_TRUE(record["reason"].toString().contains(cause)) << record["reason"].toString().toStdString();
    }
    // The warning goes with the value: coefficients that fit again clear it.
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    EXPECT_EQ(main().text(ctl::SETPOINT_WARNING), "");
}

// Rows followed by 40 GB of zero bytes (sparse): measured 43 s in the GUI
// before it refused; now it stops at the first row of zeros, the row the
// command-line tool names too.
TEST_F(TableLimits, RowsFollowedByZeroBytesAreRefusedAtTheirRow)
{
    start();
    iface().hide();
    selectModel(200);
    const QString path = dir.filePath("sparse.dat");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("DATE TIME CH0 CH1 CH2 X3 X4 X5 X6 X7 X8 X9 TEMP STATE\r\n");
        for (int r = 0; r < 400; ++r)
            f.write(QStringLiteral("2026-03-14 09:31:07 %1 2000 1500 0 0 0 0 0 0 0 %2 OK\r\n")
                        .arg(1000 + r)
                        .arg(10 + r % 60)
                        .toLatin1());
    }
    if (::truncate(path.toLocal8Bit().constData(), off_t{40} << 30) != 0)
        GTEST_SKIP() << "the temporary file system holds no 40 GB sparse file";
    popups.fileAnswers.push_back({1, path});
    main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
    ::truncate(path.toLocal8Bit().constData(), 0);
    ASSERT_EQ(popups.messages().size(), 1u);
    EXPECT_EQ(popups.messages()[0].text.toStdString(),
              "Data row 401 is not text: it holds a zero byte. \nCheck data file and try again!");
    EXPECT_EQ(app().workbench.table().RowCount, 0);
    EXPECT_EQ(dataGraph(0).plotCount(), 0);
}
