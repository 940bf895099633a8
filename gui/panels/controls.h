#pragma once
// Object names of the controls in resources/KorvalixV59.uir, as compile-time
// constants: a name the code uses is an identifier below, so a misspelt one
// does not compile, and no name is put together from text while the program
// runs. Every name is made by the lists below and so is in kAllNames, with the
// kind of control the code expects and where it sits; a test holds kAllNames
// against the resource file, and start-up refuses a resource file that lacks
// one of them. The accessible name of each control is its role name (in the
// comment where it differs from the obvious one).

#include "core/sensor_models.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace ctl {

// What the code does with a control (which widget stands behind it is the
// platform's business).
enum class Kind : unsigned char {
    Panel,  // a window
    Button,
    Ring,          // (label, value) items, one chosen
    EditableRing,  // a list that may also be typed into
    Integer,       // an integer field (some read-only)
    Real,          // a read-only real-number field
    TextField,     // one line of text (some read-only)
    TextBox,       // lines of read-only text
    Label,
    Indicator,  // a colour
    ProgressBar,
    Tabs,  // a tab control whose pages are panels of their own
    Graph,
    Coefficient,  // a coefficient field
};

// Where a control sits.
enum class Where : unsigned char {
    Window,  // the panels themselves
    MainPanel,
    InterfacePanel,
    BothPanels,        // the same name on each
    EveryPage,         // every page of TAB_DATA and TAB_CF
    ChannelDataPages,  // pages 0..5 of TAB_DATA, a channel each
};

// A control's object name. It is made only from a string literal, so every
// copy points at text that lives as long as the program, and the QString the
// platform takes is made without copying the text.
class ControlName {
public:
    constexpr ControlName() = default;
    template <std::size_t N>
    consteval ControlName(const char16_t (&text)[N], Kind kind, Where where)
        : text_(text, N - 1), kind_(kind), where_(where)
    {
    }

    constexpr std::u16string_view text() const { return text_; }
    constexpr Kind kind() const { return kind_; }
    constexpr Where where() const { return where_; }

    operator QString() const
    {
        return QString::fromRawData(reinterpret_cast<const QChar*>(text_.data()), qsizetype(text_.size()));
    }

private:
    std::u16string_view text_;
    Kind kind_ = Kind::Label;
    Where where_ = Where::MainPanel;
};

// The single controls: X(NAME, kind, where); the object name is NAME itself.
// Only block comments fit between the lines of a macro.
#define KORVALIX_CONTROLS(X)                                                                                       \
    /* The panels (top-level widgets inside the resource file). */                                                 \
    X(MAINPANEL, Panel, Window) /* title "KORVALIX V5.9.0" */                                                      \
    X(INTERFACEPANEL, Panel, Window)                                                                               \
    /* ---- main panel ---- */                                                                                     \
    X(SENSOR_SELECT, Ring, MainPanel)      /* "sensor model selector" */                                           \
    X(UNIT_SERIAL, TextField, MainPanel)   /* "unit serial number": typed or scanned, Return commits */            \
    X(SETPOINT_TEMP, Integer, MainPanel)   /* "set-point temperature" */                                           \
    X(BTN_CALC_CURVES, Button, MainPanel)  /* "calculate curves button" */                                         \
    X(BTN_CALC_CF, Button, MainPanel)      /* "calculate CF button" */                                             \
    X(BTN_LOAD_DATA, Button, MainPanel)    /* "load data button" */                                                \
    X(BTN_SAVE_EQU, Button, MainPanel)     /* "save equation button" */                                            \
    X(BTN_LOAD_EQU, Button, MainPanel)     /* "load equation button" */                                            \
    X(BTN_RESET_COEFF, Button, MainPanel)  /* "reset coefficients button" */                                       \
    X(BTN_UPLOAD, Button, MainPanel)       /* "upload button" */                                                   \
    X(UPLOAD_LED, Indicator, MainPanel)    /* "upload indicator" */                                                \
    X(UPLOAD_RESULT, TextField, MainPanel) /* "upload result text", read-only */                                   \
    /* "upload summary": tables that reached the sensor and the time of the last upload */                         \
    X(UPLOAD_SUMMARY, Label, MainPanel)                                                                            \
    X(UPLOAD_PROGRESS, Real, MainPanel)            /* "upload progress", read-only */                              \
    X(UPLOAD_PROGRESS_BAR, ProgressBar, MainPanel) /* "upload progress bar", 0..900 */                             \
    X(BTN_INTERFACE, Button, MainPanel)            /* "interface button" */                                        \
    X(STATUS_TEXT, TextField, BothPanels)          /* "status text", on both panels */                             \
    X(COMPORT_DISPLAY, Integer, MainPanel)         /* "COM port display", read-only */                             \
    X(SERVER_DISPLAY, TextField, MainPanel)        /* "server address display", read-only */                       \
    /* "no sensor note": shown while no sensor is set up, what works without one */                                \
    X(NO_SENSOR_NOTE, Label, MainPanel)                                                                            \
    X(TAB_DATA, Tabs, MainPanel)          /* "data tab control", 14 pages */                                       \
    X(TAB_CF, Tabs, MainPanel)            /* "CF tab control", 14 pages */                                         \
    X(MEASURED_RANGE, Label, MainPanel)   /* "measured range" */                                                   \
    X(SETPOINT_WARNING, Label, MainPanel) /* "set-point warning" */                                                \
    /* Under the drift table, role "verdict" on both: "PASS" or "NO LIMITS" in VERDICT, FAIL in VERDICT_FAIL (a    \
       badge, white on red); one of them shown, its tooltip the failing figures. */                                \
    X(VERDICT, Label, MainPanel)                                                                                   \
    X(VERDICT_FAIL, Label, MainPanel)                                                                              \
    /* On every tab page: the page graph. Roles "data graph channel <k>" / "data graph all channels" (pages 0..6   \
       of TAB_DATA), "TL graph ..." (pages 7..13 of TAB_DATA), "CF graph ..." (pages 0..6 of TAB_CF),              \
       "compensated graph ..." (pages 7..13 of TAB_CF). */                                                         \
    X(GRAPH, Graph, EveryPage)                                                                                     \
    /* On data pages 0..5 only: "potency channel <k>", 0..4. Beside it, labels: "degree advice channel <k>" (the   \
       recommended degree, "advice 2"; its tooltip the cross-validation figures), "coverage channel <k>" (the part \
       of 0..79 °C the data leave uncovered) and "swing warning channel <k>" (red, hidden while the chosen degree \
       does not swing). */                                                                                         \
    X(POTENCY, Integer, ChannelDataPages)                                                                          \
    X(DEGREE_ADVICE, Label, ChannelDataPages)                                                                      \
    X(COVERAGE, Label, ChannelDataPages)                                                                           \
    X(SWING_WARNING, Label, ChannelDataPages)                                                                      \
    /* ---- interface panel ---- */                                                                                \
    X(PROTOCOL, Ring, InterfacePanel)               /* "protocol selector": 0 RS-232, 1 TCP/IP */                  \
    X(COMPORT, EditableRing, InterfacePanel)        /* "COM port selector"; a device path may be typed */          \
    X(BAUDRATE, Ring, InterfacePanel)               /* "baud-rate selector", ring 0..4 */                          \
    X(SERVER_ADDRESS, EditableRing, InterfacePanel) /* "server address field" */                                   \
    X(PORT_NUMBER, TextField, InterfacePanel)       /* "port number field", max 31 */                              \
    X(BTN_TEST, Button, InterfacePanel)             /* "connect test button" */                                    \
    X(STATUS_REASON, Label, InterfacePanel)         /* why the link failed, beside "TIMEOUT" */                    \
    X(BTN_ACCEPT, Button, InterfacePanel)           /* "accept button" */                                          \
    X(ERROR_TEXT, TextBox, InterfacePanel)          /* "link error text": LastErrorText and a hint */

// The channel families on the main panel: X(table, prefix, kind), one control
// per channel named prefix<k>.
#define KORVALIX_CHANNEL_FAMILIES(X)                                                              \
    /* Coefficient fields, role "coefficient a<j> channel <k>". */                                \
    X(kCoeffA0, "COEFF_A0_CH", Coefficient)                                                       \
    X(kCoeffA1, "COEFF_A1_CH", Coefficient)                                                       \
    X(kCoeffA2, "COEFF_A2_CH", Coefficient)                                                       \
    X(kCoeffA3, "COEFF_A3_CH", Coefficient)                                                       \
    X(kCoeffA4, "COEFF_A4_CH", Coefficient)                                                       \
    X(kSetPointValues, "SETPOINT_VAL_CH", Integer) /* "set-point value channel <k>", read-only */ \
    /* The drift table beside the set-point values, labels with the roles "drift before channel   \
       <k>", "drift after channel <k>", "RMS residual channel <k>", "suspect entries channel <k>" \
       (red; empty when none). */                                                                 \
    X(kDriftBefore, "DRIFT_BEFORE_CH", Label)                                                     \
    X(kDriftAfter, "DRIFT_AFTER_CH", Label)                                                       \
    X(kRmsResidual, "RMS_RESIDUAL_CH", Label)                                                     \
    X(kSuspectEntries, "SUSPECT_CH", Label)

#define KORVALIX_CONTROL_NAME(name, kind, where) inline constexpr ControlName name{u"" #name, Kind::kind, Where::where};
#define KORVALIX_CONTROL_LISTED(name, kind, where) name,
#define KORVALIX_CHANNEL_NAMES(table, prefix, kind)                                                              \
    inline constexpr std::array<ControlName, 6> table{ControlName{u"" prefix "0", Kind::kind, Where::MainPanel}, \
                                                      ControlName{u"" prefix "1", Kind::kind, Where::MainPanel}, \
                                                      ControlName{u"" prefix "2", Kind::kind, Where::MainPanel}, \
                                                      ControlName{u"" prefix "3", Kind::kind, Where::MainPanel}, \
                                                      ControlName{u"" prefix "4", Kind::kind, Where::MainPanel}, \
                                                      ControlName{u"" prefix "5", Kind::kind, Where::MainPanel}};
#define KORVALIX_CHANNEL_TABLE(table, prefix, kind) , table

KORVALIX_CONTROLS(KORVALIX_CONTROL_NAME)
KORVALIX_CHANNEL_FAMILIES(KORVALIX_CHANNEL_NAMES)
static_assert(korvalix::kMaxChannels == 6, "the channel families name six channels");

namespace detail {

inline constexpr std::array kSingleNames{KORVALIX_CONTROLS(KORVALIX_CONTROL_LISTED)};

template <std::size_t... N>
constexpr auto Joined(const std::array<ControlName, N>&... parts)
{
    std::array<ControlName, (N + ...)> all{};
    std::size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), all.begin() + at), at += N), ...);
    return all;
}

constexpr bool AllDistinct(const auto& names)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j)
            if (names[i].text() == names[j].text())
                return false;
    return true;
}

// What an index outside its family gives: a name no resource file has, so
// the platform warns about it as about any unknown control.
inline constexpr ControlName kNoSuchControl{u"NO_SUCH_CONTROL", Kind::Label, Where::MainPanel};

}  // namespace detail

// Every name above, the channel families included.
inline constexpr auto kAllNames =
    detail::Joined(detail::kSingleNames KORVALIX_CHANNEL_FAMILIES(KORVALIX_CHANNEL_TABLE));
static_assert(detail::AllDistinct(kAllNames), "every control has a name of its own");

#undef KORVALIX_CONTROL_NAME
#undef KORVALIX_CONTROL_LISTED
#undef KORVALIX_CHANNEL_NAMES
#undef KORVALIX_CHANNEL_TABLE

// Coefficient a<j> (j = 0..4) of channel k (0..5).
constexpr ControlName coeff(int j, int k)
{
    constexpr std::array<const std::array<ControlName, 6>*, 5> rows{&kCoeffA0, &kCoeffA1, &kCoeffA2, &kCoeffA3,
                                                                    &kCoeffA4};
    if (j < 0 || j >= int(rows.size()) || k < 0 || k >= korvalix::kMaxChannels)
        return detail::kNoSuchControl;
    return (*rows[j])[k];
}

namespace detail {
constexpr ControlName OfChannel(const std::array<ControlName, 6>& family, int k)
{
    return k < 0 || k >= int(family.size()) ? kNoSuchControl : family[k];
}
}  // namespace detail

inline constexpr ControlName setPointValue(int k)
{
    return detail::OfChannel(kSetPointValues, k);
}
inline constexpr ControlName driftBefore(int k)
{
    return detail::OfChannel(kDriftBefore, k);
}
inline constexpr ControlName driftAfter(int k)
{
    return detail::OfChannel(kDriftAfter, k);
}
inline constexpr ControlName rmsResidual(int k)
{
    return detail::OfChannel(kRmsResidual, k);
}
inline constexpr ControlName suspectEntries(int k)
{
    return detail::OfChannel(kSuspectEntries, k);
}

// The page groups: a page per channel 0..5, then the all-channels page.
inline constexpr int kPagesPerGroup = 7;
inline constexpr int kAllChannelsPage = 6;                                  // within a group
inline constexpr int kFirstTlPage = kPagesPerGroup;                         // of TAB_DATA
inline constexpr int kAllChannelsTlPage = kFirstTlPage + kAllChannelsPage;  // of TAB_DATA
inline constexpr int kFirstCompPage = kPagesPerGroup;                       // of TAB_CF, after the CF pages
inline constexpr int kPagesPerTab = 2 * kPagesPerGroup;                     // of TAB_DATA and of TAB_CF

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
