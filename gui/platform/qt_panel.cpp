/*
 * Wraps a loaded widget tree as a Panel that finds its controls by object name. The constructor
 * collects the named widgets below the window and makes one child QtPanel for each page of every
 * tab control, so names may repeat from page to page; paths such as "TABS#1/GRAPH" walk down
 * through these page panels. Setters write under ProgrammaticChange and then call rebaseControl,
 * and events reach the callbacks registered per control name until endCallbacks is called. The top
 * panel, which has no owner, deletes its window and handles menus, drops and window geometry; on
 * page panels most window calls act on the tab or do nothing.
 */
#include "gui/platform/qt_panel.h"

#include "gui/platform/control_values.h"
#include "gui/platform/event_binding.h"
#include "gui/platform/page_graph.h"
#include "gui/platform/programmatic_change.h"
#include "gui/platform/refreshed_list.h"
#include "gui/platform/window_fit.h"
#include "gui/platform/window_menu.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>

#include <algorithm>

namespace ui {

QtPanel::QtPanel(QWidget* widget, QtPanel* owner) : widget_(widget), owner_(owner)
{
    collect(widget);
}

// Page panels are cleared only after the window is deleted, so they still exist while the
// deletion's commits arrive, and endCallbacks has already silenced them.
QtPanel::~QtPanel()
{
    // Deleting the window hides its fields and takes the focus from one: the
    // field's commit then still reaches this panel or a page, which must
    // exist and call nothing.
    endCallbacks();
    menu_.reset();
    if (!owner_)
        delete widget_.data();
    pages_.clear();
}

// Recursive: every page, at any depth, stops dispatching too.
void QtPanel::endCallbacks()
{
    callbacksEnded_ = true;
    for (const auto& [w, page] : pages_)
        page->endCallbacks();
}

// Depth-first over child order, and the first widget found under a name keeps it. A tab control is
// recorded under its own name, but nothing inside it is searched: its pages' controls belong to
// the page panels. Separate windows parented here are skipped.
void QtPanel::collect(QWidget* parent)
{
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        if (!w->objectName().isEmpty() && !controls_.contains(w->objectName()))
            controls_.insert(w->objectName(), w);
        // The pages of a tab control are panels of their own.
        if (auto* tab = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tab->count(); ++i)
                pages_.emplace(tab->widget(i), std::make_unique<QtPanel>(tab->widget(i), this));
            continue;
        }
        collect(w);
    }
}

std::vector<QtPanel*> QtPanel::pages() const
{
    std::vector<QtPanel*> out;
    for (const auto& [w, page] : pages_)
        out.push_back(page.get());
    return out;
}

QTabWidget* QtPanel::tabControl(const QString& name) const
{
    return qobject_cast<QTabWidget*>(controls_.value(name));
}

// nullptr for an unknown tab control, an index out of range, or a page widget with no panel.
QtPanel* QtPanel::findPage(const QString& tabControlName, int index) const
{
    QTabWidget* tab = tabControl(tabControlName);
    if (!tab || index < 0 || index >= tab->count())
        return nullptr;
    const auto it = pages_.find(tab->widget(index));
    return it == pages_.end() ? nullptr : it->second.get();
}

// Traced examples: "GRAPH" looks up controls_; "TABS#2" gives the widget of page 2; "TABS#2/GRAPH"
// asks page 2's panel for "GRAPH", so deeper paths recurse. A path with a slash but no '#' before
// it, or a page number that is not a number, gives nullptr.
QWidget* QtPanel::find(const QString& path) const
{
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString head = slash < 0 ? path : path.left(slash);
    const qsizetype hash = head.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return slash < 0 ? controls_.value(path) : nullptr;
    bool ok = false;
    const int index = head.mid(hash + 1).toInt(&ok);
    const QtPanel* page = ok ? findPage(head.left(hash), index) : nullptr;
    if (!page)
        return nullptr;
    return slash < 0 ? page->widget() : page->find(path.mid(slash + 1));
}

// Like find, but warns when nothing is found; has() uses find so that asking does not warn.
QWidget* QtPanel::control(const QString& ctrl) const
{
    QWidget* w = find(ctrl);
    if (!w)
        qWarning("ui: no control \"%s\" on panel \"%s\"", qPrintable(ctrl),
                 widget_ ? qPrintable(widget_->objectName()) : "");
    return w;
}

// The guard covers only the write, so signals emitted while writing reach no callback;
// rebaseControl runs after it has ended.
template <class F>
void QtPanel::change(const QString& ctrl, F&& write)
{
    QWidget* w = control(ctrl);
    if (!w)
        return;
    {
        ProgrammaticChange programmatic;
        write(w);
    }
    rebaseControl(w);
}

void QtPanel::setCallback(const QString& ctrl, Callback cb)
{
    if (ctrl.isEmpty())
        panelCallback_ = cb;
    else
        callbacks_.insert(ctrl, cb);
}

Callback QtPanel::callback(const QString& ctrl) const
{
    return ctrl.isEmpty() ? panelCallback_ : callbacks_.value(ctrl);
}

// 0 once callbacks have ended or when none is set for the name; otherwise whatever the callback
// returns.
int QtPanel::dispatch(const QString& ctrl, Event ev)
{
    if (callbacksEnded_)
        return 0;
    const Callback cb = callback(ctrl);
    if (!cb)
        return 0;
    return cb(EventInfo{this, ctrl, ev});
}

// The page part is found by splitting at the last slash: "TABS#1/OK" finds the widget of page 1,
// matches it among this panel's pages and fires "OK" there. No matching page gives 0.
int QtPanel::fire(const QString& ctrl, Event ev)
{
    const qsizetype slash = ctrl.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        // "TAB#i/CTRL": the control's own page panel receives the event.
        QWidget* page = find(ctrl.left(slash));
        for (const auto& [w, p] : pages_)
            if (w == page)
                return p->fire(ctrl.mid(slash + 1), ev);
        return 0;
    }
    return dispatch(ctrl, ev);
}

// The widget is bound only the first time a callback appears for its name (by bindEvents at load
// or an earlier call here); later calls just replace the callback, so events are never delivered
// twice.
void QtPanel::bindCommit(const QString& ctrl, Callback cb)
{
    const qsizetype slash = ctrl.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        QWidget* page = find(ctrl.left(slash));
        for (const auto& [w, p] : pages_)
            if (w == page)
                p->bindCommit(ctrl.mid(slash + 1), cb);
        return;
    }
    QWidget* w = control(ctrl);
    if (!w)
        return;
    const bool bound = callback(ctrl) != nullptr;
    setCallback(ctrl, cb);
    if (!bound)
        bindCommitOnly(w, this, ctrl);
}

Panel* QtPanel::tabPage(const QString& tabControlName, int index)
{
    QtPanel* page = findPage(tabControlName, index);
    if (!page)
        qWarning("ui: no page %d of tab control \"%s\"", index, qPrintable(tabControlName));
    return page;
}

void QtPanel::setActiveTabPage(const QString& tabControlName, int index)
{
    if (QTabWidget* tab = tabControl(tabControlName)) {
        ProgrammaticChange programmatic;
        tab->setCurrentIndex(index);
    }
}

int QtPanel::activeTabPage(const QString& tabControlName) const
{
    const QTabWidget* tab = tabControl(tabControlName);
    return tab ? tab->currentIndex() : -1;
}

void QtPanel::setTabPageEnabled(const QString& tabControlName, int index, bool enabled)
{
    QTabWidget* tab = tabControl(tabControlName);
    // The tab row repaints at every call, changed or not.
    if (!tab || index < 0 || index >= tab->count() || tab->isTabEnabled(index) == enabled)
        return;
    ProgrammaticChange programmatic;
    tab->setTabEnabled(index, enabled);
}

bool QtPanel::isTabPageEnabled(const QString& tabControlName, int index) const
{
    const QTabWidget* tab = tabControl(tabControlName);
    return tab && index >= 0 && index < tab->count() && tab->isTabEnabled(index);
}

// ---- menu bar and drops (windows) ----

WindowMenu& QtPanel::windowMenu()
{
    // The menu is made on the first call that needs one; the getters below never create it and
    // read an absent menu as empty or unchecked.
    if (!menu_)
        menu_ = std::make_unique<WindowMenu>(widget_);
    return *menu_;
}

void QtPanel::setMenuBarNote(const QString& text)
{
    windowMenu().setNote(text);
}

QString QtPanel::menuBarNote() const
{
    return menu_ ? menu_->note() : QString();
}

void QtPanel::setMenuChecked(const QString& name, bool checked)
{
    if (menu_)
        menu_->setChecked(name, checked);
}

bool QtPanel::isMenuChecked(const QString& name) const
{
    return menu_ && menu_->isChecked(name);
}

void QtPanel::addMenuCommand(const MenuCommand& command)
{
    // Only a window has a menu bar: page panels ignore menu requests.
    if (owner_)
        return;
    QWidget* followed = nullptr;
    if (command.followPanel && !command.followControl.isEmpty())
        followed = static_cast<QtPanel*>(command.followPanel)->control(command.followControl);
    windowMenu().addCommand(command, followed);
}

void QtPanel::addMenuSeparator(const QString& menu)
{
    if (owner_)
        return;
    windowMenu().addSeparator(menu);
}

void QtPanel::setSubmenu(const QString& menu, const QString& submenu, const std::vector<MenuChoice>& entries)
{
    if (owner_)
        return;
    windowMenu().setSubmenu(menu, submenu, entries);
}

void QtPanel::acceptFileDrops(std::function<bool(const QString&)> canTake, std::function<void(const QString&)> take)
{
    if (!owner_)
        ui::acceptFileDrops(widget_, std::move(canTake), std::move(take));
}

// ---- window ----

void QtPanel::display()
{
    // A page is displayed by making it the current tab; its parent is the tab control's inner
    // stack, so the tab control is two levels up.
    if (owner_) {
        if (auto* stack = widget_->parentWidget())
            if (auto* tab = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tab->setCurrentWidget(widget_);
        return;
    }
    prepareToShow(widget_);
    widget_->show();
    widget_->raise();
    widget_->activateWindow();
}

void QtPanel::hide()
{
    if (!owner_)
        widget_->hide();
}

bool QtPanel::isDisplayed() const
{
    return widget_->isVisible();
}

void QtPanel::setTitle(const QString& t)
{
    if (owner_) {
        if (auto* stack = widget_->parentWidget())
            if (auto* tab = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tab->setTabText(tab->indexOf(widget_), t);
        return;
    }
    widget_->setWindowTitle(t);
    // Screen readers announce a window by its accessible name.
    widget_->setAccessibleName(t);
}

QString QtPanel::title() const
{
    if (owner_) {
        if (auto* stack = widget_->parentWidget())
            if (auto* tab = qobject_cast<QTabWidget*>(stack->parentWidget()))
                return tab->tabText(tab->indexOf(widget_));
        return {};
    }
    return widget_->windowTitle();
}

// 0 normal, 1 minimised, 2 maximised; full screen also counts as 2.
int QtPanel::zoomState() const
{
    const Qt::WindowStates s = window()->windowState();
    if (s & Qt::WindowMinimized)
        return 1;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return 2;
    return 0;
}

void QtPanel::setZoomState(int state)
{
    QWidget* w = window();
    // All three states are cleared first, so any value other than 1 or 2 gives a normal window
    // while other state flags are kept.
    Qt::WindowStates s = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (state == 1)
        s |= Qt::WindowMinimized;
    else if (state == 2)
        s |= Qt::WindowMaximized;
    w->setWindowState(s);
}

// Positions and sizes are those of the client area, without the frame.
int QtPanel::left() const
{
    return widget_->geometry().x();
}
int QtPanel::top() const
{
    return widget_->geometry().y();
}
int QtPanel::width() const
{
    return widget_->geometry().width();
}
int QtPanel::height() const
{
    return widget_->geometry().height();
}

void QtPanel::setPos(int top, int left)
{
    // The window is made normal first, so the geometry applies to the normal window and is not
    // lost to a maximised one.
    if (!owner_)
        setZoomState(0);
    const QRect g = widget_->geometry();
    widget_->setGeometry(left, top, g.width(), g.height());
}

void QtPanel::setSize(int height, int width)
{
    // Example: asking for 2000 by 1500 on a screen with 1920 by 1040 available and frame margins
    // of 8 left, 31 top, 8 right, 8 bottom gives 1904 by 1001. A page panel is resized without
    // these limits.
    if (!owner_) {
        setZoomState(0);
        widget_->setMinimumSize(minimumForScreen(widget_, nullptr));
        // A window is never made larger than its screen leaves room for.
        if (const QScreen* screen = widget_->screen()) {
            const QSize room = screen->availableGeometry().size().shrunkBy(frameMarginsOf(widget_));
            width = std::min(width, room.width());
            height = std::min(height, room.height());
        }
    }
    widget_->resize(width, height);
}

void QtPanel::centre()
{
    QWidget* w = window();
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    const QRect frame = w->frameGeometry();
    const QRect client = w->geometry();
    // Centre the whole window, frame included, and place the client area within it.
    const int fx = avail.x() + (avail.width() - frame.width()) / 2;
    const int fy = avail.y() + (avail.height() - frame.height()) / 2;
    w->setGeometry(fx + (client.x() - frame.x()), fy + (client.y() - frame.y()), client.width(), client.height());
}

ScreenRoom QtPanel::screenRoomAt(int top, int left) const
{
    ScreenRoom room;
    const QWidget* w = window();
    // A point on no screen falls back to the primary screen; with no screen at all, available
    // stays at its default.
    const QScreen* screen = QGuiApplication::screenAt(QPoint(left, top));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        room.available = screen->availableGeometry();
    room.frame = frameMarginsOf(w);
    room.minimum = minimumForScreen(w, screen);
    return room;
}

// ---- controls ----

bool QtPanel::has(const QString& ctrl) const
{
    return find(ctrl) != nullptr;
}

QString QtPanel::text(const QString& ctrl) const
{
    const QWidget* w = control(ctrl);
    return w ? values::text(w) : QString();
}

void QtPanel::setText(const QString& ctrl, const QString& s)
{
    change(ctrl, [&](QWidget* w) { values::setText(w, s); });
}

int QtPanel::intValue(const QString& ctrl) const
{
    const QWidget* w = control(ctrl);
    return w ? values::intValue(w) : 0;
}

void QtPanel::setInt(const QString& ctrl, int v)
{
    change(ctrl, [&](QWidget* w) { values::setInt(w, v); });
}

double QtPanel::doubleValue(const QString& ctrl) const
{
    const QWidget* w = control(ctrl);
    return w ? values::doubleValue(w) : 0.0;
}

void QtPanel::setDouble(const QString& ctrl, double v)
{
    change(ctrl, [&](QWidget* w) { values::setDouble(w, v); });
}

void QtPanel::setDimmed(const QString& ctrl, bool dimmed)
{
    if (QWidget* w = control(ctrl))
        w->setEnabled(!dimmed);
}

bool QtPanel::isDimmed(const QString& ctrl) const
{
    const QWidget* w = control(ctrl);
    // WA_ForceDisabled is set only by disabling this widget itself, so a control merely inside a
    // disabled parent is not reported as dimmed.
    return w && w->testAttribute(Qt::WA_ForceDisabled);
}

void QtPanel::setTabStop(const QString& ctrl, bool stop)
{
    QWidget* w = control(ctrl);
    if (!w)
        return;
    // The policy of the resource file is kept to go back to.
    static const char* const kOwnPolicy = "korvalixFocusPolicy";
    // The policy is saved on the first call, so later calls always switch Tab against the resource
    // file's own policy: StrongFocus turned off gives ClickFocus, and turned on again gives
    // StrongFocus. A control whose own policy lacks Tab focus never becomes a tab stop.
    if (!w->property(kOwnPolicy).isValid())
        w->setProperty(kOwnPolicy, int(w->focusPolicy()));
    const int own = w->property(kOwnPolicy).toInt();
    w->setFocusPolicy(Qt::FocusPolicy(stop ? own : own & ~int(Qt::TabFocus)));
}

bool QtPanel::isTabStop(const QString& ctrl) const
{
    const QWidget* w = control(ctrl);
    return w && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

void QtPanel::setCtrlVisible(const QString& ctrl, bool visible)
{
    QWidget* w = control(ctrl);
    if (!w)
        return;
    w->setVisible(visible);
    // A control's caption goes with it.
    for (QLabel* label : widget_->findChildren<QLabel*>())
        if (label->buddy() == w)
            label->setVisible(visible);
}

void QtPanel::setToolTip(const QString& ctrl, const QString& tip)
{
    if (QWidget* w = control(ctrl))
        w->setToolTip(tip);
}

QString QtPanel::toolTip(const QString& ctrl) const
{
    const QWidget* w = control(ctrl);
    return w ? w->toolTip() : QString();
}

bool QtPanel::isCtrlVisible(const QString& ctrl) const
{
    const QWidget* w = control(ctrl);
    // isHidden is true only for a widget hidden itself, so a control on a hidden page or window
    // still counts as visible.
    return w && !w->isHidden();
}

void QtPanel::setColour(const QString& ctrl, Rgb c)
{
    if (QWidget* w = control(ctrl))
        values::setColour(w, c);
}

Rgb QtPanel::colour(const QString& ctrl) const
{
    const QWidget* w = control(ctrl);
    return w ? values::colour(w) : 0;
}

Graph* QtPanel::graph(const QString& ctrl)
{
    // nullptr when the control is missing or is not a PageGraph.
    return qobject_cast<PageGraph*>(control(ctrl));
}

void QtPanel::setRingItems(const QString& ctrl, const std::vector<std::pair<QString, int>>& items)
{
    // A control that is not a combo box is left unchanged, but still goes through rebaseControl.
    change(ctrl, [&](QWidget* w) {
        if (auto* c = qobject_cast<QComboBox*>(w))
            values::setRingItems(c, items);
    });
}

void QtPanel::setBeforeListOpens(const QString& ctrl, std::function<void()> refresh)
{
    if (auto* list = qobject_cast<RefreshedList*>(control(ctrl)))
        list->setBeforeOpening(std::move(refresh));
}

int QtPanel::comboItemCount(const QString& ctrl) const
{
    const auto* c = qobject_cast<const QComboBox*>(control(ctrl));
    return c ? c->count() : 0;
}

QString QtPanel::comboItem(const QString& ctrl, int index) const
{
    const auto* c = qobject_cast<const QComboBox*>(control(ctrl));
    return c ? c->itemText(index) : QString();
}

int QtPanel::comboIndexOf(const QString& ctrl, const QString& text) const
{
    const auto* c = qobject_cast<const QComboBox*>(control(ctrl));
    // An exact, case-sensitive match: "Ab" does not find "ab"; -1 when absent or the control is
    // not a combo box.
    return c ? c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
}

void QtPanel::insertComboItem(const QString& ctrl, int index, const QString& text)
{
    change(ctrl, [&](QWidget* w) {
        if (auto* c = qobject_cast<QComboBox*>(w))
            values::insertItem(c, index, text);
    });
}

void QtPanel::deleteComboItems(const QString& ctrl, int index, int count)
{
    change(ctrl, [&](QWidget* w) {
        if (auto* c = qobject_cast<QComboBox*>(w))
            values::deleteItems(c, index, count);
    });
}

}  // namespace ui
