#pragma once
// The menu bar of a panel window: commands that stand for controls (dimmed
// with them), separators and submenus whose entries are replaced as a whole.

#include "gui/platform/ui.h"

#include <QHash>
#include <QPointer>

class QLabel;
class QMenu;
class QMenuBar;

namespace ui {

class WindowMenu {
public:
    explicit WindowMenu(QWidget* window);
    ~WindowMenu();
    WindowMenu(const WindowMenu&) = delete;
    WindowMenu& operator=(const WindowMenu&) = delete;

    void addCommand(const MenuCommand& command, QWidget* followed);
    void addSeparator(const QString& menu);
    void setSubmenu(const QString& menu, const QString& submenu, const std::vector<MenuChoice>& entries);
    // A label in the bar's right corner, hidden while empty.
    void setNote(const QString& text);
    // The check mark of the checkable entry named so; nothing for others.
    void setChecked(const QString& name, bool checked);
    bool isChecked(const QString& name) const;
    QString note() const;

private:
    QMenu* menu(const QString& title);

    QPointer<QWidget> window_;
    QPointer<QMenuBar> bar_;
    QPointer<QLabel> note_;
    QHash<QString, QMenu*> menus_;  // by title, submenus by "menu/submenu"
    // A child of the window that filters the application's events: it goes
    // with this menu, or with the window if that goes first.
    QPointer<QObject> shortcutsFirst_;
};

// Files dropped on a window.
void acceptFileDrops(QWidget* window, std::function<bool(const QString&)> canTake,
                     std::function<void(const QString&)> take);

}  // namespace ui
