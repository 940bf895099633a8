#include "gui/platform/event_binding.h"

#include "gui/platform/page_graph.h"
#include "gui/platform/programmatic_change.h"
#include "gui/platform/qt_panel.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

namespace ui {

namespace {

// One control's link to its callback. It lives as a child of the control and
// watches the control and the widgets it is made of (a spin box's editor, a
// graph's viewport) for mouse and context-menu events.
class ControlBinding final : public QObject {
    Q_OBJECT
public:
    ControlBinding(QWidget* control, QtPanel* panel, const QString& name, bool mouse = true)
        : QObject(control),
          control_(control),
          panel_(panel),
          name_(name),
          graph_(qobject_cast<PageGraph*>(control) != nullptr)
    {
        setObjectName(QStringLiteral("korvalix_binding"));
        if (mouse)
            watch(control);
        connectCommit();
        rebase();
    }

    void rebase() { baseline_ = currentValue(); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
            case QEvent::MouseButtonPress: {
                const auto button = static_cast<QMouseEvent*>(e)->button();
                if (button == Qt::RightButton)
                    return send(Event::RightClick);
                if (button == Qt::LeftButton && graph_)
                    return send(Event::LeftClick);
                return false;
            }
            case QEvent::MouseButtonDblClick: {
                // The second click of a double click is not a click of its own.
                const auto button = static_cast<QMouseEvent*>(e)->button();
                return button == Qt::RightButton || (button == Qt::LeftButton && graph_);
            }
            case QEvent::MouseButtonRelease:
                return static_cast<QMouseEvent*>(e)->button() == Qt::RightButton || graph_;
            case QEvent::KeyPress: {
                // Return on a focused button presses it, as Space does.
                const auto* key = static_cast<QKeyEvent*>(e);
                auto* button = qobject_cast<QAbstractButton*>(control_);
                if (button && watched == control_ && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
                    (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                    button->click();
                    return true;
                }
                return false;
            }
            case QEvent::ContextMenu:
                // A right press has been dispatched already; the menu key has not.
                if (static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard)
                    send(Event::RightClick);
                return true;
            default:
                return false;
        }
    }

private:
    void watch(QWidget* w)
    {
        if (auto* tab = qobject_cast<QTabWidget*>(w)) {
            // Only the row of tabs belongs to the tab control: its pages are
            // panels of their own, and a click on a page's background goes
            // on to the window.
            tab->tabBar()->installEventFilter(this);
            return;
        }
        w->installEventFilter(this);
        for (QWidget* child : w->findChildren<QWidget*>())
            if (!child->isWindow())
                child->installEventFilter(this);
    }

    void connectCommit()
    {
        if (auto* b = qobject_cast<QAbstractButton*>(control_)) {
            connect(b, &QAbstractButton::clicked, this, [this] { send(Event::Commit); });
        } else if (auto* c = qobject_cast<QComboBox*>(control_)) {
            // An editable list commits typed text on Enter; picking an item is
            // an activation (never inserted by the list itself: the callback
            // keeps the history).
            if (c->isEditable()) {
                c->setInsertPolicy(QComboBox::NoInsert);
                // "HOST" and "host" are different entries: the list's own
                // completion and matching must not turn one into the other.
                if (c->completer())
                    c->completer()->setCaseSensitivity(Qt::CaseSensitive);
                connect(c->lineEdit(), &QLineEdit::returnPressed, this, [this] {
                    enterPending_ = true;
                    send(Event::Commit);
                });
                // After Enter the list activates the item equal to the text on
                // its own (in its handler of editingFinished, which runs before
                // this one): that is the same commit, not a second.
                connect(c->lineEdit(), &QLineEdit::editingFinished, this, [this] { enterPending_ = false; });
            }
            connect(c, &QComboBox::activated, this, [this] {
                if (!enterPending_)
                    send(Event::Commit);
            });
        } else if (auto* s = qobject_cast<QSpinBox*>(control_)) {
            // Typing commits on Enter or leaving the field, not on every key.
            s->setKeyboardTracking(false);
            connect(s, &QSpinBox::valueChanged, this, &ControlBinding::commitIfChanged);
        } else if (auto* d = qobject_cast<QDoubleSpinBox*>(control_)) {
            d->setKeyboardTracking(false);
            connect(d, &QDoubleSpinBox::valueChanged, this, &ControlBinding::commitIfChanged);
        } else if (auto* e = qobject_cast<QLineEdit*>(control_)) {
            connect(e, &QLineEdit::editingFinished, this, &ControlBinding::commitIfChanged);
        }
    }

    QVariant currentValue() const
    {
        if (auto* s = qobject_cast<QSpinBox*>(control_))
            return s->value();
        if (auto* d = qobject_cast<QDoubleSpinBox*>(control_))
            return d->value();
        if (auto* e = qobject_cast<QLineEdit*>(control_))
            return e->text();
        return {};
    }

    void commitIfChanged()
    {
        if (ProgrammaticChange::active())
            return;
        const QVariant now = currentValue();
        if (now == baseline_)
            return;
        baseline_ = now;
        send(Event::Commit);
    }

    bool send(Event ev)
    {
        if (ProgrammaticChange::active() || !control_->isEnabled())
            return true;
        panel_->dispatch(name_, ev);
        return true;
    }

    QWidget* control_;
    QtPanel* panel_;
    QString name_;
    bool graph_;
    bool enterPending_ = false;  // Enter has committed; the list's own activation follows
    QVariant baseline_;
};

class PanelBinding final : public QObject {
public:
    PanelBinding(QWidget* window, QtPanel* panel) : QObject(window), panel_(panel) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Close) {
            // The callback decides whether the window goes (hide or quit).
            e->ignore();
            panel_->dispatch(QString(), Event::Close);
            return true;
        }
        if (e->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            panel_->dispatch(QString(), Event::RightDoubleClick);
            return true;
        }
        return false;
    }

private:
    QtPanel* panel_;
};

}  // namespace

void bindControl(QWidget* control, QtPanel* panel, const QString& name)
{
    new ControlBinding(control, panel, name);
}

void bindCommitOnly(QWidget* control, QtPanel* panel, const QString& name)
{
    new ControlBinding(control, panel, name, false);
}

void bindPanel(QWidget* window, QtPanel* panel)
{
    new PanelBinding(window, panel);
}

void rebaseControl(QWidget* control)
{
    if (auto* b = control->findChild<ControlBinding*>(QStringLiteral("korvalix_binding"), Qt::FindDirectChildrenOnly))
        b->rebase();
}

}  // namespace ui

#include "event_binding.moc"
