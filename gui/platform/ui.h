#pragma once
// The user-interface layer: panels loaded from the resource file at run time,
// controls found by object name, callbacks bound by name through one registry,
// graphs, the server-address history list and the popup seam.
//
// Nothing outside gui/platform/ knows Qt widgets by class; callbacks use
// only what is declared here.

#include <QColor>
#include <QMargins>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QCoreApplication;
class QWidget;

namespace ui {

// Events a callback can receive; all others are never dispatched.
enum class Event { Commit, LeftClick, RightClick, RightDoubleClick, Close };

class Panel;
class Graph;

// Where a window may go: the available area (task bars left out) of a screen,
// the frame the window manager puts around the client area, and the smallest
// client size the panel allows.
struct ScreenRoom {
    QRect available;
    QMargins frame;
    QSize minimum;
};

struct EventInfo {
    Panel* panel = nullptr;  // panel or tab page that holds the control
    QString control;         // object name of the control; empty for a panel callback
    Event event = Event::Commit;
};

using Callback = int (*)(const EventInfo&);

// Maps every CBF_ name to its function. The resource file names callbacks in a
// dynamic property "callback"; loading a panel resolves each through here.
class CallbackRegistry {
public:
    static CallbackRegistry& instance();
    // A second registration of a name replaces the first (tests put their own in).
    void add(const QString& name, Callback cb);
    Callback find(const QString& name) const;
    // Forgets a name (tests take back what they put in).
    void remove(const QString& name);
    QStringList names() const;

private:
    std::vector<std::pair<QString, Callback>> entries_;
};

// Registers a callback at static-initialisation time:
//   KORVALIX_CALLBACK(CBF_ButtonCalcCurves)
// declares `int CBF_ButtonCalcCurves(const ui::EventInfo&)` and registers it.
// The registration object lives in the same file as the definition, so the
// linker keeps it whenever the file is linked (the GUI library is an OBJECT library).
#define KORVALIX_CALLBACK(fn)                                                                                      \
    int fn(const ::ui::EventInfo&);                                                                                \
    static const bool fn##_registered_ = (::ui::CallbackRegistry::instance().add(QStringLiteral(#fn), &fn), true); \
    int fn

// 24-bit colour 0xRRGGBB.
using Rgb = std::uint32_t;

// Trace: measured data and computed curves. Overlay: a fitted curve over the
// data it was fitted to. Faint: data kept in the background for comparison.
// Reference: a level to compare against (a set-point value).
enum class PlotStyle { Trace, Overlay, Faint, Reference };

struct AxisScaling {
    bool autoscale = false;
    double min = 0.0;  // manual limits (meaningless while autoscale)
    double max = 0.0;
};

// A stretch of the x axis marked on the graph: everything outside lo..hi is shaded.
struct MarkedRange {
    bool shown = false;
    double lo = 0.0;
    double hi = 0.0;
};

struct PlotInfo {
    PlotStyle style;
    Rgb colour;
    std::vector<QPointF> points;  // every point handed to the graph
    QString name;                 // its legend entry; empty: not in the legend
};

// Keeps the rows of a plot alive. A plot handed an owner keeps views of its x
// and y rows (and the owner) instead of copies, so the graphs that show the
// same table share it; the rows must then stay as they are until the plot is
// deleted. Without an owner the graph copies the rows.
using RowOwner = std::shared_ptr<const void>;

// A page graph (Qt Charts underneath). Plots only accumulate until deleteAllPlots.
// A graph draws at most a few points per pixel column of its plot area (per
// column the first, lowest, highest and last of the rows that fall into it),
// worked out again from the rows whenever the plot area or the x range changes
// and only while the graph is on screen; everything it reports comes from the
// rows themselves.
class Graph {
public:
    virtual ~Graph() = default;
    virtual void plotXY(std::span<const std::int32_t> x, std::span<const std::int32_t> y, PlotStyle, Rgb,
                        RowOwner = {}) = 0;
    virtual void plotXY(std::span<const std::uint16_t> x, std::span<const double> y, PlotStyle, Rgb, RowOwner = {}) = 0;
    virtual void plotXY(std::span<const std::uint16_t> x, std::span<const std::uint16_t> y, PlotStyle, Rgb,
                        RowOwner = {}) = 0;
    virtual void plotXY(std::span<const std::int32_t> x, std::span<const double> y, PlotStyle, Rgb, RowOwner = {}) = 0;
    virtual void deleteAllPlots() = 0;
    // Shades the graph outside lo..hi (shown = false: no shading); kept
    // through deleteAllPlots, it is no plot.
    virtual void setMarkedRange(const MarkedRange&) = 0;
    virtual MarkedRange markedRange() const = 0;
    // Autoscaling is requested with autoscale = true (limits ignored).
    virtual void setXScaling(bool autoscale, double min, double max) = 0;
    virtual void setYScaling(bool autoscale, double min, double max) = 0;
    // The legend entry of a plot (a Trace draws a solid line, an Overlay a
    // dashed one, in the legend as on the graph). An unnamed plot has none.
    virtual void setPlotName(int index, const QString& name) = 0;
    // A vertical mark across the graph at x with its caption; it is no plot
    // and survives deleteAllPlots. NaN removes it.
    virtual void setMarkX(double x, const QString& caption) = 0;
    virtual double markX() const = 0;  // NaN when there is none

    // Inspection, for tests and accessibility.
    virtual int plotCount() const = 0;
    virtual PlotInfo plot(int index) const = 0;
    virtual AxisScaling xScaling() const = 0;
    virtual AxisScaling yScaling() const = 0;
};

// A menu entry: what it reads, its shortcut (portable text such as "Ctrl+O")
// and what it runs. When it stands for a control, it is dimmed with it.
struct MenuCommand {
    QString menu;  // the menu's title, e.g. "&File"
    QString text;
    QString shortcut;
    std::function<void()> run;
    Panel* followPanel = nullptr;  // the control's panel, or null
    QString followControl;
    QString name;       // object name of the entry
    QString statusTip;  // what it does, shown as the entry's tooltip
    // An entry with a check mark: choosing it turns the mark over before
    // `run` runs (read it with isMenuChecked).
    bool checkable = false;
    bool checked = false;
};

struct MenuChoice {
    QString text;
    std::function<void()> run;
};

class Panel {
public:
    virtual ~Panel() = default;

    virtual QWidget* widget() const = 0;

    // Tab pages are panels of their own (index from 0).
    virtual Panel* tabPage(const QString& tabControl, int index) = 0;
    virtual void setActiveTabPage(const QString& tabControl, int index) = 0;
    virtual int activeTabPage(const QString& tabControl) const = 0;
    // A page that cannot be chosen keeps its index and shows its tab greyed.
    // Disabling the active page makes the next usable one active.
    virtual void setTabPageEnabled(const QString& tabControl, int index, bool enabled) = 0;
    virtual bool isTabPageEnabled(const QString& tabControl, int index) const = 0;

    // The window's menu bar (created on first use, above the panel's own
    // layout). Menus appear in the order they are first named.
    virtual void addMenuCommand(const MenuCommand&) = 0;
    virtual void addMenuSeparator(const QString& menu) = 0;
    // A submenu of `menu` whose entries are replaced as a whole; dimmed while empty.
    virtual void setSubmenu(const QString& menu, const QString& submenu, const std::vector<MenuChoice>& entries) = 0;
    // A short note at the right end of the menu bar (empty: none): a state
    // worth seeing that needs no popup.
    virtual void setMenuBarNote(const QString& text) = 0;
    virtual QString menuBarNote() const = 0;
    // The check mark of a checkable entry, by its object name (false: none).
    virtual void setMenuChecked(const QString& name, bool checked) = 0;
    virtual bool isMenuChecked(const QString& name) const = 0;

    // Local files dropped on the window: `canTake` says whether a path is
    // welcome (while dragging), `take` gets the first welcome one on the drop.
    virtual void acceptFileDrops(std::function<bool(const QString&)> canTake,
                                 std::function<void(const QString&)> take) = 0;

    virtual void display() = 0;
    virtual void hide() = 0;
    virtual bool isDisplayed() const = 0;
    virtual void setTitle(const QString&) = 0;
    virtual QString title() const = 0;

    // Geometry in pixels. Zoom state: 0 normal, 1 minimised, 2 maximised.
    virtual int zoomState() const = 0;
    virtual void setZoomState(int) = 0;
    virtual int left() const = 0;
    virtual int top() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void setPos(int top, int left) = 0;
    virtual void setSize(int height, int width) = 0;
    virtual void centre() = 0;
    // The room on the screen that holds the point (left, top), or on the primary
    // screen when none does. The frame is estimated (a title bar) until the
    // window has been shown with one.
    virtual ScreenRoom screenRoomAt(int top, int left) const = 0;

    // Controls by object name, or "TABCONTROL#index/CTRL" for a control on a
    // tab page. A name that does not exist is a programming error (reported
    // as a warning; reads give 0 or empty): required names are checked when
    // the panel is loaded. Writes never fire a callback.
    virtual bool has(const QString& ctrl) const = 0;
    virtual QString text(const QString& ctrl) const = 0;
    virtual void setText(const QString& ctrl, const QString&) = 0;
    virtual int intValue(const QString& ctrl) const = 0;  // numerics, rings (item value)
    virtual void setInt(const QString& ctrl, int) = 0;
    virtual double doubleValue(const QString& ctrl) const = 0;
    virtual void setDouble(const QString& ctrl, double) = 0;
    virtual void setDimmed(const QString& ctrl, bool) = 0;
    virtual bool isDimmed(const QString& ctrl) const = 0;  // as set on the control itself
    // A control that is no Tab stop is passed over by Tab (it still takes the
    // focus when clicked); every control starts as the resource file has it.
    virtual void setTabStop(const QString& ctrl, bool) = 0;
    virtual bool isTabStop(const QString& ctrl) const = 0;
    virtual void setCtrlVisible(const QString& ctrl, bool) = 0;
    virtual bool isCtrlVisible(const QString& ctrl) const = 0;  // as set, whether or not the panel is shown
    virtual void setColour(const QString& ctrl, Rgb) = 0;
    virtual Rgb colour(const QString& ctrl) const = 0;
    // The text shown while the pointer rests on a control (empty: none).
    virtual void setToolTip(const QString& ctrl, const QString&) = 0;
    virtual QString toolTip(const QString& ctrl) const = 0;
    virtual Graph* graph(const QString& ctrl) = 0;

    // Ring controls: the (label, value) items offered.
    virtual void setRingItems(const QString& ctrl, const std::vector<std::pair<QString, int>>& items) = 0;
    // Runs `refresh` each time the ring's list opens (rings declared as
    // RefreshedList in the resource file; others ignore it).
    virtual void setBeforeListOpens(const QString& ctrl, std::function<void()> refresh) = 0;

    // Drop-down list with history (the server address field; works on any
    // ring as well). Item changes leave the text being edited as it is.
    virtual int comboItemCount(const QString& ctrl) const = 0;
    virtual QString comboItem(const QString& ctrl, int index) const = 0;
    virtual int comboIndexOf(const QString& ctrl, const QString& text) const = 0;  // exact; -1 if absent
    virtual void insertComboItem(const QString& ctrl, int index, const QString& text) = 0;
    virtual void deleteComboItems(const QString& ctrl, int index, int count) = 0;  // count -1: to the end

    // Delivers an event to a control's (or, with an empty name, the panel's)
    // bound callback exactly as a user action would. Returns the callback's result.
    virtual int fire(const QString& ctrl, Event ev) = 0;
    // From now on no event of this panel or its pages reaches a callback: a
    // field's own late commit (focus lost or hidden while the window goes)
    // finds nothing to call. For shutdown; it cannot be undone.
    virtual void endCallbacks() = 0;
    // Binds `cb` to the commit of a control the resource file names no
    // callback for; its right click and its own context menu stay as they are.
    virtual void bindCommit(const QString& ctrl, Callback cb) = 0;
};

struct LoadResult {
    std::unique_ptr<Panel> panel;
    QString error;  // why loading failed (empty on success)
};

// Loads the top-level widget named `panelName` from the resource file and binds
// its callbacks. Fails when the file is missing or unreadable, the panel is not
// in it, a control of `requiredControls` is missing, or a callback name does
// not resolve. Names in `requiredControls` may use "PAGE/CTRL" with PAGE a
// "TABCONTROL#index" path, e.g. "TAB_DATA#3/POTENCY".
LoadResult loadPanel(const QString& file, const QString& panelName, const QStringList& requiredControls);

// ---- Popups: one seam, so tests can answer every popup headless. ----

struct FileRequest {
    QString startDir;
    QString defaultName;  // default file pattern or name, e.g. "*.dat" or "equation.equ"
    QString filter;       // e.g. "*.dat"
    QString title;
    bool save = false;  // true: a new name may be given
};

struct FileAnswer {
    int result = 0;  // 0 nothing chosen, 1 existing file, 2 new name
    QString path;
};

class PopupHandler {
public:
    virtual ~PopupHandler() = default;
    virtual void message(const QString& title, const QString& text) = 0;
    virtual bool confirm(const QString& title, const QString& text) = 0;
    virtual FileAnswer selectFile(const FileRequest&) = 0;
    // A line of text; an empty answer is a cancel. Handlers that never ask
    // take the offered text.
    virtual QString askText(const QString& title, const QString& text, const QString& offered)
    {
        (void)title;
        (void)text;
        return offered;
    }
};

// Installs a handler (tests); nullptr restores the real dialogs.
void setPopupHandler(PopupHandler*);

// While it lives, the next file request is answered with `path` without a
// dialog (a file dropped on a panel or chosen from a menu goes through the
// same code as the button that asks for one).
class FileRequestAnswer {
public:
    explicit FileRequestAnswer(const QString& path);
    ~FileRequestAnswer();
    FileRequestAnswer(const FileRequestAnswer&) = delete;
    FileRequestAnswer& operator=(const FileRequestAnswer&) = delete;
    bool used() const;
};
void messagePopup(const QString& title, const QString& text);
bool confirmPopup(const QString& title, const QString& text);
FileAnswer fileSelectPopup(const FileRequest&);
QString textPopup(const QString& title, const QString& text, const QString& offered);

// ---- Images of a page graph ----

// The size of the page's graph on screen, in pixels.
QSize graphImageSize(Panel& page);
// Writes the page's graph as PNG or SVG (by the ending of `path`, any other
// ending is refused) at `size` pixels: the graph is laid out at that size for
// the image and then restored. The file is replaced atomically. Returns an
// empty text on success, else why not.
QString saveGraphImage(Panel& page, const QString& path, QSize size);

// The wait cursor; it is off while a popup is up.
void setWaitCursor(bool on);
bool isWaitCursorOn();
void processSystemEvents();
// Lays out and paints what waits to be, taking no user input: before a wait
// for the sensor, so that while it runs only what the wait itself changes
// repaints.
void drawPendingChanges();
void quitUserInterface(int code);
// Forgets a quit asked for before the loop ran, for a fresh start of the
// panels in the same process (the GUI tests start the program many times).
void forgetQuitRequest();
int runUserInterface();

// The application object of a program with panels (a widget application),
// known to the desktop by its desktop-file name and showing the window icon
// (a file or resource path).
std::unique_ptr<QCoreApplication> createApplication(int& argc, char** argv, const QString& desktopFileName,
                                                    const QString& windowIcon);

}  // namespace ui
