#pragma once
// A panel (or one tab page of it) over a loaded widget tree. Controls are
// found by object name within the panel's own scope: the controls on a tab
// page belong to that page's panel, not to the window that holds the tab.

#include "gui/platform/ui.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <map>

class QTabWidget;

namespace ui {

class WindowMenu;

class QtPanel final : public Panel {
public:
    // A window: the panel owns it. `owner` null.
    // A tab page: `owner` is the panel that holds the tab control.
    QtPanel(QWidget* widget, QtPanel* owner);
    ~QtPanel() override;
    QtPanel(const QtPanel&) = delete;
    QtPanel& operator=(const QtPanel&) = delete;

    // "CTRL", or "TAB#index/CTRL" for a control on a tab page; null if absent.
    QWidget* find(const QString& path) const;
    QtPanel* findPage(const QString& tabControl, int index) const;
    // Every control of this panel's own scope, by name, and the panels of its tab pages.
    const QHash<QString, QWidget*>& controls() const { return controls_; }
    std::vector<QtPanel*> pages() const;

    // Callbacks; an empty name stands for the panel itself.
    void setCallback(const QString& ctrl, Callback cb);
    Callback callback(const QString& ctrl) const;
    int dispatch(const QString& ctrl, Event ev);

    QWidget* widget() const override { return widget_; }
    Panel* tabPage(const QString& tabControl, int index) override;
    void setActiveTabPage(const QString& tabControl, int index) override;
    int activeTabPage(const QString& tabControl) const override;
    void setTabPageEnabled(const QString& tabControl, int index, bool enabled) override;
    bool isTabPageEnabled(const QString& tabControl, int index) const override;

    void addMenuCommand(const MenuCommand&) override;
    void setMenuBarNote(const QString& text) override;
    QString menuBarNote() const override;
    void setMenuChecked(const QString& name, bool checked) override;
    bool isMenuChecked(const QString& name) const override;
    void addMenuSeparator(const QString& menu) override;
    void setSubmenu(const QString& menu, const QString& submenu, const std::vector<MenuChoice>& entries) override;
    void acceptFileDrops(std::function<bool(const QString&)> canTake,
                         std::function<void(const QString&)> take) override;

    void display() override;
    void hide() override;
    bool isDisplayed() const override;
    void setTitle(const QString&) override;
    QString title() const override;

    int zoomState() const override;
    void setZoomState(int) override;
    int left() const override;
    int top() const override;
    int width() const override;
    int height() const override;
    void setPos(int top, int left) override;
    void setSize(int height, int width) override;
    void centre() override;
    ScreenRoom screenRoomAt(int top, int left) const override;

    bool has(const QString& ctrl) const override;
    QString text(const QString& ctrl) const override;
    void setText(const QString& ctrl, const QString&) override;
    int intValue(const QString& ctrl) const override;
    void setInt(const QString& ctrl, int) override;
    double doubleValue(const QString& ctrl) const override;
    void setDouble(const QString& ctrl, double) override;
    void setDimmed(const QString& ctrl, bool) override;
    bool isDimmed(const QString& ctrl) const override;
    void setTabStop(const QString& ctrl, bool) override;
    bool isTabStop(const QString& ctrl) const override;
    void setCtrlVisible(const QString& ctrl, bool) override;
    bool isCtrlVisible(const QString& ctrl) const override;
    void setColour(const QString& ctrl, Rgb) override;
    Rgb colour(const QString& ctrl) const override;
    void setToolTip(const QString& ctrl, const QString&) override;
    QString toolTip(const QString& ctrl) const override;
    Graph* graph(const QString& ctrl) override;

    void setRingItems(const QString& ctrl, const std::vector<std::pair<QString, int>>& items) override;
    void setBeforeListOpens(const QString& ctrl, std::function<void()> refresh) override;

    int comboItemCount(const QString& ctrl) const override;
    QString comboItem(const QString& ctrl, int index) const override;
    int comboIndexOf(const QString& ctrl, const QString& text) const override;
    void insertComboItem(const QString& ctrl, int index, const QString& text) override;
    void deleteComboItems(const QString& ctrl, int index, int count) override;

    int fire(const QString& ctrl, Event ev) override;
    void endCallbacks() override;
    void bindCommit(const QString& ctrl, Callback cb) override;

private:
    void collect(QWidget* parent);
    QWidget* control(const QString& ctrl) const;  // warns when absent
    WindowMenu& windowMenu();
    QTabWidget* tabControl(const QString& name) const;
    QWidget* window() const { return widget_->window(); }
    template <class F>
    void change(const QString& ctrl, F&& write);

    QPointer<QWidget> widget_;
    QtPanel* owner_;
    QHash<QString, QWidget*> controls_;
    QHash<QString, Callback> callbacks_;
    Callback panelCallback_ = nullptr;
    bool callbacksEnded_ = false;
    std::map<QWidget*, std::unique_ptr<QtPanel>> pages_;  // by page widget
    std::unique_ptr<WindowMenu> menu_;
};

}  // namespace ui
