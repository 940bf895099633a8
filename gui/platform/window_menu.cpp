#include "gui/platform/window_menu.h"

#include <QAction>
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

WindowMenu::WindowMenu(QWidget* window) : bar_(new QMenuBar(window))
{
    bar_->setObjectName(QStringLiteral("MENU_BAR"));
    // In the window on every desktop, so that the panel looks the same everywhere.
    bar_->setNativeMenuBar(false);
    if (QLayout* layout = window->layout())
        layout->setMenuBar(bar_);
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
    if (followed)
        new DimmingFollower(followed, action);
    const auto run = command.run;
    QObject::connect(action, &QAction::triggered, action, [run, followed = QPointer<QWidget>(followed)] {
        if (followed && !followed->isEnabled())
            return;
        run();
    });
    menu(command.menu)->addAction(action);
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
