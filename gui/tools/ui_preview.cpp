// Renders both panels with realistic values into PNG files, so their look can
// be checked without a sensor or a data file, and prints how long a full data
// plot takes.
//
//   ui_preview [output folder]       (QT_QPA_PLATFORM=offscreen or under xvfb-run)

#include "gui/panels/callback_names.h"
#include "gui/panels/controls.h"
#include "gui/platform/ui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

int ignoreEvent(const ui::EventInfo&)
{
    return 0;
}

constexpr std::array<ui::Rgb, 6> kChannelColours{0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0x606060, 0x909090};
constexpr ui::Rgb kOverlayColour = 0xFF6600;
constexpr int kRows = 32767;
constexpr int kChannels = 3;

// Drift of three channels over a temperature run 10 -> 85 -> 20 degrees.
struct Run {
    std::vector<std::int32_t> temp;
    std::array<std::vector<std::int32_t>, kChannels> signal;
    std::array<std::array<double, 5>, kChannels> coeff;  // a0..a4
};

double poly(const std::array<double, 5>& a, double t)
{
    return a[0] + t * (a[1] + t * (a[2] + t * (a[3] + t * a[4])));
}

Run makeRun()
{
    Run run;
    run.coeff = {{{2043.6634781234567, -3.1415926535897931, 0.012345678901234567, -1.2345678901234567e-05,
                   5.6789012345678901e-08},
                  {1512.25, 4.75, -0.031250000000000003, 1.9073486328125e-04, -7.2759576141834259e-07},
                  {3120.0000000000005, -9.8765432109876547, 0.055555555555555552, -3.0864197530864197e-04,
                   1.1111111111111112e-06}}};
    run.temp.resize(kRows);
    for (auto& s : run.signal)
        s.resize(kRows);
    unsigned noise = 12345;
    for (int i = 0; i < kRows; ++i) {
        const double phase = static_cast<double>(i) / (kRows - 1);
        const double t = phase < 0.55 ? 10.0 + 75.0 * phase / 0.55 : 85.0 - 65.0 * (phase - 0.55) / 0.45;
        run.temp[i] = static_cast<std::int32_t>(t);
        for (int c = 0; c < kChannels; ++c) {
            noise = noise * 1103515245u + 12345u;
            const double jitter = static_cast<double>((noise >> 16) % 41) - 20.0;
            run.signal[c][i] = static_cast<std::int32_t>(poly(run.coeff[c], t) + jitter);
        }
    }
    return run;
}

void fillMainPanel(ui::Panel& main, const Run& run)
{
    std::array<std::uint16_t, 100> axis{};
    for (int i = 0; i < 100; ++i)
        axis[i] = static_cast<std::uint16_t>(i);
    const int setPoint = 25;

    main.setInt(ctl::SENSOR_SELECT, 520);
    main.setInt(ctl::SETPOINT_TEMP, setPoint);
    main.setText(ctl::STATUS_TEXT, QStringLiteral("LUMAVEX3 TZU V2.13 SN 0471-2209"));
    main.setInt(ctl::COMPORT_DISPLAY, 3);
    main.setText(ctl::SERVER_DISPLAY, QStringLiteral("192.0.2.10"));
    main.setCtrlVisible(ctl::SERVER_DISPLAY, false);
    main.setText(ctl::UPLOAD_RESULT, QStringLiteral("SUCCESS"));
    main.setDouble(ctl::UPLOAD_PROGRESS, 900.0);
    main.setInt(ctl::UPLOAD_PROGRESS_BAR, 900);
    main.setColour(ctl::UPLOAD_LED, 0xE0E0E0);

    for (int k = 0; k < 6; ++k) {
        const std::array<double, 5> a = k < kChannels ? run.coeff[k] : std::array<double, 5>{1000, 0, 0, 0, 0};
        for (int j = 0; j < 5; ++j)
            main.setDouble(ctl::coeff(j, k), a[j]);
        main.setInt(ctl::setPointValue(k), static_cast<int>(poly(a, setPoint)));
    }

    for (int c = 0; c < kChannels; ++c) {
        std::array<double, 100> tl{};
        std::array<std::uint16_t, 100> cf{};
        for (int i = 0; i < 100; ++i) {
            tl[i] = poly(run.coeff[c], i);
            cf[i] = static_cast<std::uint16_t>(1024.0 * poly(run.coeff[c], setPoint) / tl[i]);
        }
        for (int page : {c, 6}) {
            ui::Graph* data = main.tabPage(ctl::TAB_DATA, page)->graph(ctl::GRAPH);
            data->plotXY(std::span<const std::int32_t>(run.temp), std::span<const std::int32_t>(run.signal[c]),
                         ui::PlotStyle::Trace, kChannelColours[c]);
            data->plotXY(std::span<const std::uint16_t>(axis), std::span<const double>(tl), ui::PlotStyle::Overlay,
                         page == 6 ? kOverlayColour : (c < 3 ? 0x000000 : kOverlayColour));
            main.tabPage(ctl::TAB_DATA, page + 7)
                ->graph(ctl::GRAPH)
                ->plotXY(std::span<const std::uint16_t>(axis), std::span<const double>(tl), ui::PlotStyle::Trace,
                         kChannelColours[c]);
            main.tabPage(ctl::TAB_CF, page)
                ->graph(ctl::GRAPH)
                ->plotXY(std::span<const std::uint16_t>(axis), std::span<const std::uint16_t>(cf), ui::PlotStyle::Trace,
                         kChannelColours[c]);
        }
    }
    main.setActiveTabPage(ctl::TAB_DATA, ctl::kAllChannelsPage);
    main.setActiveTabPage(ctl::TAB_CF, ctl::kAllChannelsPage);
}

void fillInterfacePanel(ui::Panel& iface, bool tcp)
{
    iface.setRingItems(ctl::COMPORT, {{QStringLiteral("COM1  /dev/ttyS0"), 1},
                                      {QStringLiteral("COM3  /dev/ttyUSB0"), 3},
                                      {QStringLiteral("COM4  /dev/ttyACM0"), 4}});
    iface.setInt(ctl::PROTOCOL, tcp ? 1 : 0);
    iface.setInt(ctl::COMPORT, 3);
    iface.setInt(ctl::BAUDRATE, 4);
    for (const char* address : {"sensor-bench-2.lab.example", "192.0.2.10"})
        iface.insertComboItem(ctl::SERVER_ADDRESS, 0, QString::fromLatin1(address));
    iface.setText(ctl::SERVER_ADDRESS, QStringLiteral("192.0.2.10"));
    iface.setText(ctl::PORT_NUMBER, QStringLiteral("10001"));
    iface.setCtrlVisible(ctl::COMPORT, !tcp);
    iface.setCtrlVisible(ctl::BAUDRATE, !tcp);
    iface.setCtrlVisible(ctl::SERVER_ADDRESS, tcp);
    iface.setCtrlVisible(ctl::PORT_NUMBER, tcp);
    iface.setText(ctl::STATUS_TEXT,
                  tcp ? QStringLiteral("TIMEOUT") : QStringLiteral("LUMAVEX3 TZU V2.13 SN 0471-2209"));
    iface.setText(ctl::ERROR_TEXT, tcp ? QStringLiteral("UnableToEstablishConnection\nCheck the server address and "
                                                        "port, and that the sensor is switched on.")
                                       : QString());
    iface.setDimmed(ctl::BTN_ACCEPT, tcp);
}

// How many pixels the tightest coefficient field has to spare for its text
// (negative: the text is cut). Line edits keep 4 pixels of frame and margin a side.
int tightestCoefficient(const ui::Panel& main)
{
    int slack = INT_MAX;
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 5; ++j) {
            const auto* field = main.widget()->findChild<QLineEdit*>(ctl::coeff(j, k));
            slack = std::min(slack, field->width() - 8 - field->fontMetrics().horizontalAdvance(field->text()));
        }
    return slack;
}

bool save(QWidget* w, const QString& path)
{
    QCoreApplication::processEvents();
    const bool ok = w->grab().save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "could not write", qPrintable(path), w->width(), w->height());
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    for (const char* name : korvalix::kCallbackNames)
        ui::CallbackRegistry::instance().add(QString::fromLatin1(name), &ignoreEvent);

    const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/KorvalixV59.uir");
    ui::LoadResult main = ui::loadPanel(file, ctl::MAINPANEL, {});
    ui::LoadResult iface = ui::loadPanel(file, ctl::INTERFACEPANEL, {});
    if (!main.panel || !iface.panel) {
        std::fprintf(stderr, "%s\n", qPrintable(main.error + iface.error));
        return 1;
    }
    QWidget* mainWindow = main.panel->widget();
    std::printf("main panel minimum size %dx%d\n", mainWindow->minimumSizeHint().width(),
                mainWindow->minimumSizeHint().height());

    main.panel->setSize(548, 790);
    main.panel->display();
    QCoreApplication::processEvents();

    const Run run = makeRun();
    QElapsedTimer timer;
    timer.start();
    fillMainPanel(*main.panel, run);
    const double plotted = timer.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();  // layout changes wait for the event loop
    const QPixmap first = mainWindow->grab();
    const double drawn = timer.nsecsElapsed() / 1e6;
    std::printf("plots of %d channels x %d rows (each twice) and the rest: %.1f ms; first picture %.1f ms\n", kChannels,
                kRows, plotted, drawn);

    bool ok = save(mainWindow, out.filePath(QStringLiteral("main_panel.png")));
    std::printf("tightest coefficient field: %d pixels to spare\n", tightestCoefficient(*main.panel));
    main.panel->setSize(800, 1280);
    QCoreApplication::processEvents();
    ok = save(mainWindow, out.filePath(QStringLiteral("main_panel_enlarged.png"))) && ok;
    main.panel->setActiveTabPage(ctl::TAB_DATA, 1);
    main.panel->setActiveTabPage(ctl::TAB_CF, 1);
    main.panel->setSize(548, 790);
    QCoreApplication::processEvents();
    ok = save(mainWindow, out.filePath(QStringLiteral("main_panel_channel.png"))) && ok;

    for (bool tcp : {false, true}) {
        fillInterfacePanel(*iface.panel, tcp);
        iface.panel->display();
        QCoreApplication::processEvents();
        ok = save(iface.panel->widget(), out.filePath(tcp ? QStringLiteral("interface_panel_tcp.png")
                                                          : QStringLiteral("interface_panel.png"))) &&
             ok;
    }
    return ok ? 0 : 1;
}
