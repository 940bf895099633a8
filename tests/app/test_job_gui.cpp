// One job on the panels: every committed change is drawn at once, and what
// Upload sends is what the pages show at the press (frames at the simulator
// against the CF pages), with the set-point values and drift figures of the
// same tables.

#include "app_fixture.h"

#include "gui/panels/job_view.h"
#include "records/journal_reader.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

using namespace korvalix;
using namespace korvalix::test;

namespace {

const QString kData = QStringLiteral(KORVALIX_SOURCE_DIR "/examples/model200_three_channels.dat");

using Table = std::array<int, 80>;

// The 80 entries of a table-write frame as the simulator logged it.
Table FrameTable(const QString& frame)
{
    const QStringList bytes = frame.split(' ').mid(8);
    Table t{};
    for (int i = 0; i < 80 && 2 * i + 1 < bytes.size(); ++i)
        t[i] = bytes[2 * i].toInt(nullptr, 16) | bytes[2 * i + 1].toInt(nullptr, 16) << 8;
    return t;
}

// Entry k of a JSON array, or undefined.
QJsonValue At(const QJsonValue& array, int k)
{
    const QJsonArray a = array.toArray();
    return k < a.size() ? a.at(k) : QJsonValue(QJsonValue::Undefined);
}

// As the drift table writes a percentage; a dash where the record has none.
QString Percent(const QJsonValue& value)
{
    if (!value.isDouble())
        return QStringLiteral("\u2013");
    return QString::number(value.toDouble(), 'f', std::abs(value.toDouble()) >= 10.0 ? 1 : 2);
}

enum class Change { SetPoint, TypedCoefficient, Degree, Reset, Model };

class JobGui : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        startWithSimulator({"--firmware", "LUMAVEX3 V1.07"});
        iface().hide();
        popups.fileAnswers.push_back({1, kData});
        main().fire(ctl::BTN_LOAD_DATA, ui::Event::Commit);
        setPoint(35);
        main().fire(ctl::BTN_CALC_CF, ui::Event::Commit);
    }
    void setPoint(int t)
    {
        main().setInt(ctl::SETPOINT_TEMP, t);
        main().fire(ctl::SETPOINT_TEMP, ui::Event::Commit);
    }
    void typeCoefficient(int power, int channel, double value)
    {
        main().setDouble(ctl::coeff(power, channel), value);
        main().fire(ctl::coeff(power, channel), ui::Event::Commit);
    }
    // The table the CF page of channel k shows, or nothing when it is empty.
    std::optional<Table> cfPage(int k)
    {
        if (cfGraph(k).plotCount() != 1)
            return std::nullopt;
        const std::vector<QPointF> points = cfGraph(k).plot(0).points;
        Table t{};
        for (int i = 0; i < 80; ++i)
            t[i] = int(points.at(i).y());
        return t;
    }
    // One committed change on the panels, with the answers to the questions it brings.
    void make(Change change)
    {
        switch (change) {
            case Change::SetPoint:
                setPoint(50);
                break;
            case Change::TypedCoefficient:
                typeCoefficient(1, 0, 20.0);
                popups.confirmAnswers.push_back(true);  // it raises the drift: asked, and answered yes
                break;
            case Change::Degree:
                app().window.dataPages[1]->setInt(ctl::POTENCY, 2);
                app().window.dataPages[1]->fire(ctl::POTENCY, ui::Event::Commit);
                break;
            case Change::Reset:
                popups.confirmAnswers.push_back(true);  // a fit is loaded: asked first
                main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
                break;
            case Change::Model:
                typeCoefficient(1, 1, -0.5);
                selectModel(600);
                break;
        }
    }
    QJsonObject lastRecord()
    {
        QJsonObject last;
        ReadJournal(dir.filePath("journal.jsonl").toStdString(), {}, [&](const JournalEntry& e) { last = e.record; },
                    {});
        return last;
    }
};

}  // namespace

// Measured: after Reset or a typed coefficient, Upload sent tables that no
// page showed (the pages kept the old fit); after a new set point the drift
// column kept the old figures.
TEST_F(JobGui, UploadSendsWhatThePagesShowAfterEveryChange)
{
    const struct {
        const char* name;
        Change change;
        bool cfPagesShownBefore;  // a new fit empties them until tables are asked for
    } changes[] = {
        {"set point", Change::SetPoint, true}, {"typed coefficient", Change::TypedCoefficient, true},
        {"degree", Change::Degree, false},     {"reset", Change::Reset, true},
        {"model", Change::Model, true},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        make(c.change);
        const int channels = app().workbench.job().channels();
        std::vector<std::optional<Table>> shown;
        for (int k = 0; k < channels; ++k)
            shown.push_back(cfPage(k));
        const std::size_t before = sim.received().size();
        main().fire(ctl::BTN_UPLOAD, ui::Event::Commit);
        ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");
        const QStringList frames = sim.received();
        ASSERT_EQ(frames.size(), qsizetype(before) + 1 + channels);
        const QJsonObject record = lastRecord();
        for (int k = 0; k < channels; ++k) {
            SCOPED_TRACE(k);
            const Table sent = FrameTable(frames[frames.size() - channels + k]);
            // What the CF page showed at the press, and shows now, went out.
            EXPECT_EQ(shown[k].has_value(), c.cfPagesShownBefore);
            if (shown[k]) {
                EXPECT_EQ(*shown[k], sent);
            }
            EXPECT_EQ(cfPage(k), sent);
            // The set-point value and the drift figures on the panel are those of the sent tables.
            EXPECT_EQ(main().intValue(ctl::setPointValue(k)),
                      At(record.value("setpoint").toObject().value("values"), k).toInt(-1));
            const QJsonObject drift = At(record.value("drift"), k).toObject();
            EXPECT_EQ(main().text(ctl::driftBefore(k)), Percent(drift.value("before_percent")));
            EXPECT_EQ(main().text(ctl::driftAfter(k)), Percent(drift.value("after_percent")));
        }
        EXPECT_TRUE(popups.confirmAnswers.empty());  // every question expected was asked
    }
}

// A fit is not thrown away unasked; typed coefficients that make the drift
// worse are not sent unasked.
TEST_F(JobGui, ResetAndADriftRaisedByTypingAskFirst)
{
    const double fitted = main().doubleValue(ctl::coeff(1, 0));
    const int tlPoint = int(tlGraph(0).plot(0).points[50].y());
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);  // answered No
    ASSERT_EQ(popups.shown.size(), 2u);                    // the file dialog, the question
    EXPECT_EQ(popups.shown[1].kind, "confirm");
    EXPECT_TRUE(popups.shown[1].text.contains("model200_three_channels.dat")) << popups.shown[1].text.toStdString();
    EXPECT_EQ(main().doubleValue(ctl::coeff(1, 0)), fitted);
    EXPECT_EQ(int(tlGraph(0).plot(0).points[50].y()), tlPoint);

    typeCoefficient(1, 0, 20.0);
    EXPECT_EQ(int(tlGraph(0).plot(0).points[50].y()), int(app().workbench.job().compensation.tl[0][50]));
    EXPECT_NE(int(tlGraph(0).plot(0).points[50].y()), tlPoint);  // drawn at once
    EXPECT_GT(main().text(ctl::driftAfter(0)).toDouble(), main().text(ctl::driftBefore(0)).toDouble());
    const qsizetype frames = sim.received().size();
    main().fire(ctl::BTN_UPLOAD, ui::Event::Commit);  // answered No
    ASSERT_EQ(popups.shown.size(), 3u);
    EXPECT_EQ(popups.shown[2].kind, "confirm");
    EXPECT_TRUE(popups.shown[2].text.contains("raise the drift")) << popups.shown[2].text.toStdString();
    EXPECT_EQ(main().text(ctl::UPLOAD_RESULT), "TRY TO SAVE");
    EXPECT_EQ(main().text(ctl::UPLOAD_SUMMARY), "nothing sent: drift raised");
    EXPECT_EQ(sim.received().size(), frames);
    EXPECT_EQ(lastRecord()["outcome"].toString(), "NOTHING_SENT");

    // Without a fit loaded, Reset asks nothing.
    popups.confirmAnswers.push_back(true);
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    main().fire(ctl::BTN_RESET_COEFF, ui::Event::Commit);
    EXPECT_EQ(popups.shown.size(), 4u);
    EXPECT_EQ(main().doubleValue(ctl::coeff(1, 0)), 0.0);
}

// Fields changed without their commit (a programmatic change fires none) reach
// nothing: the exports, Save report and Upload take the job as it stands, and
// draw the fields from it again.
TEST_F(JobGui, ExportsReportAndUploadTakeTheJobNotUncommittedText)
{
    const FitCoefficients coefficients = app().workbench.job().coefficients;
    const CfTables cf = app().workbench.job().compensation.cf;
    ASSERT_EQ(app().workbench.job().compensation.setPoint.temperature, 35u);
    main().setDouble(ctl::coeff(1, 0), 20.0);  // would raise the drift: Upload would ask
    main().setInt(ctl::SETPOINT_TEMP, 60);
    app().window.dataPages[1]->setInt(ctl::POTENCY, 1);

    const auto exportTo = [&](const char* callback, const QString& name) {
        const QString path = dir.filePath(name);
        popups.fileAnswers.push_back({2, path});
        const ui::Callback cb = ui::CallbackRegistry::instance().find(QString::fromLatin1(callback));
        EXPECT_NE(cb, nullptr) << callback;
        if (cb)
            cb(ui::EventInfo{app().window.mainPanel, {}, ui::Event::Commit});
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << callback;
        return f.readAll().split('\n');
    };
    const QList<QByteArray> cfRows = exportTo("CBF_MenuExportCfCsv", "cf.csv");
    ASSERT_GE(cfRows.size(), 101);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(cfRows[i + 1],
                  QStringLiteral("%1,%2,%3,%4").arg(i).arg(cf[0][i]).arg(cf[1][i]).arg(cf[2][i]).toLatin1());
    const QList<QByteArray> aRows = exportTo("CBF_MenuExportCoefficientsCsv", "coefficients.csv");
    ASSERT_GE(aRows.size(), 4);
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(aRows[k + 1].split(',')[j + 1].toDouble(), coefficients[k][j]) << k << " a" << j;
    // The fields show the job again.
    EXPECT_EQ(main().doubleValue(ctl::coeff(1, 0)), coefficients[0][1]);
    EXPECT_EQ(main().intValue(ctl::SETPOINT_TEMP), 35);
    EXPECT_EQ(app().window.dataPages[1]->intValue(ctl::POTENCY), 4);

    main().setDouble(ctl::coeff(1, 0), 20.0);
    main().setInt(ctl::SETPOINT_TEMP, 60);
    exportTo("CBF_MenuSaveReport", "report.pdf");
    EXPECT_EQ(app().workbench.job().compensation.cf, cf);

    main().setDouble(ctl::coeff(1, 0), 20.0);
    main().setInt(ctl::SETPOINT_TEMP, 60);
    main().fire(ctl::BTN_UPLOAD, ui::Event::Commit);
    ASSERT_EQ(main().text(ctl::UPLOAD_RESULT), "SUCCESS");  // nothing asked
    const QStringList frames = sim.received();
    for (int k = 0; k < 3; ++k) {
        Table expected{};
        std::copy_n(cf[k].begin(), 80, expected.begin());
        EXPECT_EQ(FrameTable(frames[frames.size() - 3 + k]), expected) << k;
    }
    EXPECT_EQ(lastRecord()["setpoint"].toObject()["temperature"].toInt(), 35);
    EXPECT_EQ(lastRecord()["coefficients"].toArray()[0].toArray()[1].toDouble(), coefficients[0][1]);
}

// The degree controls show the job's degrees whoever set them, and the
// settings file written at close stores the job's, not what a control holds.
TEST_F(JobGui, DegreeControlsAreDrawnFromTheJobAndTheSettingsFileStoresItsDegrees)
{
    app().workbench.setDegrees({1, 2, 3, 4, 0, 4});
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(app().window.dataPages[k]->intValue(ctl::POTENCY), app().workbench.job().degrees[k]) << k;

    app().window.dataPages[2]->setInt(ctl::POTENCY, 0);  // no commit: not the job's
    main().fire(QString(), ui::Event::Close);            // the store at quit
    ASSERT_TRUE(app().window.quitRequested);
    const PanelSettingsLoad stored = ReadPanelSettings(app().places.settingsPath, app().places.projectDir);
    EXPECT_EQ(stored.potency, (std::array<int, 6>{1, 2, 3, 4, 0, 4}));
}

// The workbench says what each change touched and the panel follows it, with
// nobody drawing by hand: a part is drawn again exactly when it was named.
// Each graph is first put on an x range of its own, which any redraw replaces.
TEST_F(JobGui, EachChangeRedrawsExactlyThePartsItNames)
{
    Workbench& bench = app().workbench;
    const auto compGraph = [&]() -> ui::Graph& { return *app().window.compPages[0]->graph(ctl::GRAPH); };
    const auto withChannel0Slope = [&](double a1) {
        FitCoefficients a = app().workbench.job().coefficients;
        a[0][1] = a1;
        return a;
    };
    const struct {
        const char* name;
        std::function<void()> change;
        unsigned parts;
        bool tablesShownAfter;
    } cases[] = {
        {"set point",
         [&] {
             EXPECT_TRUE(bench.setSetPoint({false, 50}).done());
         },
         kViewCfPages | kViewCompPages | kViewFigures, true},
        {"set point, proposed by the data",
         [&] {
             EXPECT_TRUE(bench.setSetPoint({true, 0}).done());
         },
         kViewCfPages | kViewCompPages | kViewFigures, true},
        {"curves asked for", [&] { bench.showCurves(); }, kViewTlPages, true},
        {"tables asked for", [&] { bench.showTables(); }, kViewCfPages, true},
        {"the model already selected", [&] { EXPECT_FALSE(bench.setModel(app().workbench.job().model)); }, 0, true},
        {"the coefficients as they are",
         [&] { EXPECT_FALSE(bench.setCoefficients(app().workbench.job().coefficients)); }, 0, true},
        {"a typed coefficient", [&] { EXPECT_TRUE(bench.setCoefficients(withChannel0Slope(20.0))); }, kViewAll, true},
        {"the weighting in use", [&] { bench.setWeighting(app().workbench.job().weighting); }, 0, true},
        {"new degrees",
         [&] {
             bench.setDegrees({2, 2, 2, 4, 4, 4});
         },
         kViewAll, false},
        {"tables asked for again", [&] { bench.showTables(); }, kViewCfPages, true},
        {"the job taken by an export", [&] { bench.showJobAsTaken(); }, kViewAll, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Graph* graphs[] = {&dataGraph(0), &tlGraph(0), &cfGraph(0), &compGraph()};
        const unsigned graphParts[] = {kViewDataPages, kViewTlPages, kViewCfPages, kViewCompPages};
        for (ui::Graph* g : graphs)
            g->setXScaling(false, 11.0, 22.0);
        main().setDouble(ctl::coeff(2, 0), 12345.0);  // no commit: only a redraw of the figures replaces it

        QSignalSpy changed(&bench, &Workbench::changed);
        c.change();
        ASSERT_EQ(changed.size(), c.parts ? 1 : 0);
        if (c.parts) {
            EXPECT_EQ(changed[0][0].toUInt(), c.parts);
        }
        for (int i = 0; i < 4; ++i) {
            const ui::AxisScaling x = graphs[i]->xScaling();
            EXPECT_EQ(!x.autoscale && x.min == 11.0 && x.max == 22.0, !(c.parts & graphParts[i])) << "graph " << i;
        }
        EXPECT_EQ(main().doubleValue(ctl::coeff(2, 0)) == 12345.0, !(c.parts & kViewFigures));
        EXPECT_EQ(bench.tablesShown(), c.tablesShownAfter);
        // Whatever was drawn shows the job: the fields, the TL curve and the CF table of channel 0.
        if (c.parts & kViewFigures) {
            EXPECT_EQ(main().doubleValue(ctl::coeff(1, 0)), app().workbench.job().coefficients[0][1]);
            EXPECT_EQ(main().intValue(ctl::SETPOINT_TEMP),
                      int(app().workbench.job().compensation.setPoint.temperature));
        }
        if (c.parts & kViewTlPages) {
            ASSERT_EQ(tlGraph(0).plotCount(), 1);
            EXPECT_EQ(tlGraph(0).plot(0).points[50].y(), app().workbench.job().compensation.tl[0][50]);
        }
        if (c.parts & kViewCfPages) {
            ASSERT_EQ(cfPage(0).has_value(), c.tablesShownAfter);
            if (c.tablesShownAfter) {
                EXPECT_EQ((*cfPage(0))[20], app().workbench.job().compensation.cf[0][20]);
            }
        }
    }
}
