#pragma once
// Object names of the controls in resources/KorvalixV59.uir. The accessible
// name of each control is its role name (in the comment where it differs
// from the obvious one); the resource file is checked against these names at
// start-up.

#include <QString>

#include <cstddef>
#include <string>

namespace ctl {

// Panels (top-level widgets inside the resource file).
inline const QString MAINPANEL = QStringLiteral("MAINPANEL");  // title "KORVALIX V5.9.0"
inline const QString INTERFACEPANEL = QStringLiteral("INTERFACEPANEL");

// ---- main panel ----
inline const QString SENSOR_SELECT = QStringLiteral("SENSOR_SELECT");  // "sensor model selector", ring
// Coefficient fields: "COEFF_A<j>_CH<k>", role "coefficient a<j> channel <k>".
inline QString coeff(int j, int k)
{
    return QStringLiteral("COEFF_A%1_CH%2").arg(j).arg(k);
}
inline const QString SETPOINT_TEMP = QStringLiteral("SETPOINT_TEMP");  // "set-point temperature"
// "SETPOINT_VAL_CH<k>", role "set-point value channel <k>", read-only
inline QString setPointValue(int k)
{
    return QStringLiteral("SETPOINT_VAL_CH%1").arg(k);
}
inline const QString BTN_CALC_CURVES = QStringLiteral("BTN_CALC_CURVES");  // "calculate curves button"
inline const QString BTN_CALC_CF = QStringLiteral("BTN_CALC_CF");          // "calculate CF button"
inline const QString BTN_LOAD_DATA = QStringLiteral("BTN_LOAD_DATA");      // "load data button"
inline const QString BTN_SAVE_EQU = QStringLiteral("BTN_SAVE_EQU");        // "save equation button"
inline const QString BTN_LOAD_EQU = QStringLiteral("BTN_LOAD_EQU");        // "load equation button"
inline const QString BTN_RESET_COEFF = QStringLiteral("BTN_RESET_COEFF");  // "reset coefficients button"
inline const QString BTN_UPLOAD = QStringLiteral("BTN_UPLOAD");            // "upload button"
inline const QString UPLOAD_LED = QStringLiteral("UPLOAD_LED");            // "upload indicator" (colour)
inline const QString UPLOAD_RESULT = QStringLiteral("UPLOAD_RESULT");      // "upload result text", read-only text
// "upload summary": tables that reached the sensor and the time of the last upload
inline const QString UPLOAD_SUMMARY = QStringLiteral("UPLOAD_SUMMARY");
inline const QString UPLOAD_PROGRESS = QStringLiteral("UPLOAD_PROGRESS");  // "upload progress", read-only double
inline const QString UPLOAD_PROGRESS_BAR = QStringLiteral("UPLOAD_PROGRESS_BAR");  // "upload progress bar", 0..900
inline const QString BTN_INTERFACE = QStringLiteral("BTN_INTERFACE");              // "interface button"
inline const QString STATUS_TEXT = QStringLiteral("STATUS_TEXT");                  // "status text" (on both panels)
inline const QString COMPORT_DISPLAY = QStringLiteral("COMPORT_DISPLAY");          // "COM port display", read-only int
inline const QString SERVER_DISPLAY = QStringLiteral("SERVER_DISPLAY");  // "server address display", read-only text
// "no sensor note": shown while no sensor is set up, what works without one
inline const QString NO_SENSOR_NOTE = QStringLiteral("NO_SENSOR_NOTE");
inline const QString TAB_DATA = QStringLiteral("TAB_DATA");  // "data tab control", 14 pages
inline const QString TAB_CF = QStringLiteral("TAB_CF");      // "CF tab control", 14 pages
// The drift table beside the set-point values, read-only labels, roles
// "drift before channel <k>", "drift after channel <k>", "RMS residual channel <k>",
// "suspect entries channel <k>" (red; empty when none).
inline QString driftBefore(int k)
{
    return QStringLiteral("DRIFT_BEFORE_CH%1").arg(k);
}
inline QString driftAfter(int k)
{
    return QStringLiteral("DRIFT_AFTER_CH%1").arg(k);
}
inline QString rmsResidual(int k)
{
    return QStringLiteral("RMS_RESIDUAL_CH%1").arg(k);
}
inline QString suspectEntries(int k)
{
    return QStringLiteral("SUSPECT_CH%1").arg(k);
}
inline const QString MEASURED_RANGE = QStringLiteral("MEASURED_RANGE");      // "measured range", label
inline const QString SETPOINT_WARNING = QStringLiteral("SETPOINT_WARNING");  // "set-point warning", label

// On every tab page: the page graph. Roles "data graph channel <k>" /
// "data graph all channels" (pages 0..6 of TAB_DATA), "TL graph ..." (pages
// 7..13 of TAB_DATA), "CF graph ..." (pages 0..6 of TAB_CF), "compensated
// graph ..." (pages 7..13 of TAB_CF).
inline const QString GRAPH = QStringLiteral("GRAPH");
// The page groups: a page per channel 0..5, then the all-channels page.
inline constexpr int kPagesPerGroup = 7;
inline constexpr int kAllChannelsPage = 6;                                  // within a group
inline constexpr int kFirstTlPage = kPagesPerGroup;                         // of TAB_DATA
inline constexpr int kAllChannelsTlPage = kFirstTlPage + kAllChannelsPage;  // of TAB_DATA
inline constexpr int kFirstCompPage = kPagesPerGroup;                       // of TAB_CF, after the CF pages
// On data pages 0..5 only: "potency channel <k>", int 0..4.
inline const QString POTENCY = QStringLiteral("POTENCY");
// Beside it, read-only labels: "degree advice channel <k>" (the recommended
// degree, "advice 2"; its tooltip the cross-validation figures), "coverage
// channel <k>" (the part of 0..79 °C the data leave uncovered) and "swing
// warning channel <k>" (red, hidden while the chosen degree does not swing).
inline const QString DEGREE_ADVICE = QStringLiteral("DEGREE_ADVICE");
inline const QString COVERAGE = QStringLiteral("COVERAGE");
inline const QString SWING_WARNING = QStringLiteral("SWING_WARNING");

// ---- interface panel ----
inline const QString PROTOCOL = QStringLiteral("PROTOCOL");  // "protocol selector": 0 RS-232, 1 TCP/IP
inline const QString COMPORT = QStringLiteral("COMPORT");    // "COM port selector", ring of port numbers
inline const QString BAUDRATE = QStringLiteral("BAUDRATE");  // "baud-rate selector", ring 0..4
inline const QString SERVER_ADDRESS =
    QStringLiteral("SERVER_ADDRESS");                              // "server address field", editable list with history
inline const QString PORT_NUMBER = QStringLiteral("PORT_NUMBER");  // "port number field", text, max 31
inline const QString BTN_TEST = QStringLiteral("BTN_TEST");        // "connect test button"
// STATUS_TEXT as on the main panel
inline const QString STATUS_REASON = QStringLiteral("STATUS_REASON");  // why the link failed, beside "TIMEOUT"
inline const QString BTN_ACCEPT = QStringLiteral("BTN_ACCEPT");  // "accept button"
inline const QString ERROR_TEXT = QStringLiteral("ERROR_TEXT");  // "link error text": LastErrorText and a hint

}  // namespace ctl

namespace korvalix {

// A control's text as the fixed-size record keeps it: at most maxBytes bytes.
inline std::string CutToBytes(const QString& text, std::size_t maxBytes)
{
    std::string bytes = text.toStdString();
    if (bytes.size() > maxBytes)
        bytes.resize(maxBytes);
    return bytes;
}

}  // namespace korvalix
