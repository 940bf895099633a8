#include "gui/platform/window_menu.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

namespace ui {

namespace {

// Keeps an entry's dimming equal to its control's, whatever dims the control
// (a wait for the sensor, a missing sensor answer).
class DimmingFollower final : public QObject {
public:
    DimmingFollower(QWidget* control, QAction* action) : QObject(action), control_(control), action_(action)
    {
        control->installEventFilter(this);
        action->setEnabled(control->isEnabled());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == control_ && e->type() == QEvent::EnabledChange)
            action_->setEnabled(control_->isEnabled());
        return false;
    }

private:
    QPointer<QWidget> control_;
    QAction* action_;
};

// The menu's shortcuts work wherever the focus is in the window: a field that
// would take the key for its own editing (Ctrl+U erases a line edit's text)
// gives it to the menu.
class ShortcutsFirst final : public QObject {
public:
    ShortcutsFirst(QWidget* window, QMenuBar* bar) : QObject(window), window_(window), bar_(bar)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::ShortcutOverride || !watched->isWidgetType() || !bar_ ||
            static_cast<QWidget*>(watched)->window() != window_)
            return false;
        const QKeySequence pressed(static_cast<QKeyEvent*>(e)->keyCombination());
        for (const QAction* action : bar_->findChildren<QAction*>())
            if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                e->ignore();  // not the field's: the shortcut goes on to the menu
                return true;
            }
        return false;
    }

private:
    QWidget* window_;
    QPointer<QMenuBar> bar_;
};

// A value being typed into the focused field is taken, as leaving the field
// would take it, before a command runs on what the panel shows.
void CommitTypedValue(QWidget* window)
{
    QWidget* focus = window ? window->focusWidget() : nullptr;
    for (QWidget* w = focus; w && w != window; w = w->parentWidget())
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            spin->interpretText();
            return;
        }
    auto* edit = qobject_cast<QLineEdit*>(focus);
    // An editable list takes its text on Enter only.
    if (edit && !qobject_cast<QComboBox*>(edit->parentWidget()) && edit->hasAcceptableInput())
        emit edit->editingFinished();
}

class FileDropFilter final : public QObject {
public:
    FileDropFilter(QWidget* window, std::function<bool(const QString&)> canTake,
                   std::function<void(const QString&)> take)
        : QObject(window), canTake_(std::move(canTake)), take_(std::move(take))
    {
        window->setAcceptDrops(true);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDropEvent*>(e);
                if (welcome(drag->mimeData()).isEmpty())
                    drag->ignore();
                else
                    drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(e);
                const QString path = welcome(drop->mimeData());
                if (path.isEmpty()) {
                    drop->ignore();
                    return true;
                }
                drop->acceptProposedAction();
                take_(path);
                return true;
            }
            default:
                return false;
        }
    }

private:
    QString welcome(const QMimeData* data) const
    {
        if (!data || !data->hasUrls())
            return {};
        for (const QUrl& url : data->urls())
            if (url.isLocalFile() && canTake_(url.toLocalFile()))
                return url.toLocalFile();
        return {};
    }

    std::function<bool(const QString&)> canTake_;
    std::function<void(const QString&)> take_;
};

}  // namespace

WindowMenu::WindowMenu(QWidget* window) : window_(window), bar_(new QMenuBar(window))
{
    bar_->setObjectName(QStringLiteral("MENU_BAR"));
    shortcutsFirst_ = new ShortcutsFirst(window, bar_);
    // In the window on every desktop, so that the panel looks the same everywhere.
    bar_->setNativeMenuBar(false);
    if (QLayout* layout = window->layout())
        layout->setMenuBar(bar_);
}

WindowMenu::~WindowMenu()
{
    delete shortcutsFirst_.data();
}

QMenu* WindowMenu::menu(const QString& title)
{
    if (QMenu* m = menus_.value(title))
        return m;
    QMenu* m = bar_->addMenu(title);
    menus_.insert(title, m);
    return m;
}

void WindowMenu::addCommand(const MenuCommand& command, QWidget* followed)
{
    auto* action = new QAction(command.text, menu(command.menu));
    action->setObjectName(command.name);
    if (!command.shortcut.isEmpty()) {
        action->setShortcut(QKeySequence(command.shortcut, QKeySequence::PortableText));
        // The panel's shortcuts work wherever the focus is within the window.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    if (!command.statusTip.isEmpty()) {
        action->setStatusTip(command.statusTip);
        action->setToolTip(command.statusTip);
    }
    if (command.checkable) {
        action->setCheckable(true);
        action->setChecked(command.checked);
    }
    if (followed)
        new DimmingFollower(followed, action);
    const auto run = command.run;
    QObject::connect(action, &QAction::triggered, action,
                     [run, action, followed = QPointer<QWidget>(followed), window = window_] {
                         CommitTypedValue(window);
                         if (followed && !followed->isEnabled()) {
                             // Nothing happened, so the check mark turns back.
                             if (action->isCheckable())
                                 action->setChecked(!action->isChecked());
                             return;
                         }
                         run();
                     });
    menu(command.menu)->addAction(action);
}

void WindowMenu::setChecked(const QString& name, bool checked)
{
    if (!bar_)
        return;
    for (QAction* action : bar_->findChildren<QAction*>(name))
        if (action->isCheckable())
            action->setChecked(checked);
}

bool WindowMenu::isChecked(const QString& name) const
{
    if (!bar_)
        return false;
    const QAction* action = bar_->findChild<QAction*>(name);
    return action && action->isCheckable() && action->isChecked();
}

void WindowMenu::setNote(const QString& text)
{
    if (!bar_)
        return;
    if (!note_) {
        note_ = new QLabel(bar_);
        note_->setObjectName(QStringLiteral("MENU_BAR_NOTE"));
        note_->setContentsMargins(6, 0, 6, 0);
        bar_->setCornerWidget(note_, Qt::TopRightCorner);
    }
    note_->setText(text);
    note_->setVisible(!text.isEmpty());
}

QString WindowMenu::note() const
{
    return note_ ? note_->text() : QString();
}

void WindowMenu::addSeparator(const QString& title)
{
    menu(title)->addSeparator();
}

void WindowMenu::setSubmenu(const QString& title, const QString& submenu, const std::vector<MenuChoice>& entries)
{
    const QString key = title + QLatin1Char('/') + submenu;
    QMenu* sub = menus_.value(key);
    if (!sub) {
        sub = menu(title)->addMenu(submenu);
        menus_.insert(key, sub);
    }
    // An entry may be replacing its own list from its triggered signal: it goes
    // once control is back in the event loop.
    for (QAction* old : sub->actions()) {
        sub->removeAction(old);
        old->deleteLater();
    }
    for (const MenuChoice& entry : entries) {
        QAction* action = sub->addAction(entry.text);
        const auto run = entry.run;
        QObject::connect(action, &QAction::triggered, action, [run] { run(); });
    }
    sub->setEnabled(!entries.empty());
}

void acceptFileDrops(QWidget* window, std::function<bool(const QString&)> canTake,
                     std::function<void(const QString&)> take)
{
    new FileDropFilter(window, std::move(canTake), std::move(take));
}

}  // namespace ui
