#include "gui/platform/window_fit.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

constexpr const char* kShownBefore = "korvalixShownBefore";

QScrollArea* contentArea(const QWidget* window)
{
    return window->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
}

// Keeps the window's minimum up to date: the content's minimum changes with
// what it shows (a legend, a control hidden), the room with the screen.
class MinimumFollower final : public QObject {
public:
    MinimumFollower(QWidget* window, QWidget* content) : QObject(window), window_(window)
    {
        content->installEventFilter(this);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Once shown, the frame is known rather than estimated.
        const bool window = watched == window_;
        if ((e->type() == QEvent::LayoutRequest && !window) ||
            (window && (e->type() == QEvent::Show || e->type() == QEvent::ScreenChangeInternal)))
            window_->setMinimumSize(minimumForScreen(window_, nullptr));
        // A widget with a style sheet keeps the palette it was polished with:
        // polished anew, it and what it holds follow the new one.
        if (window && e->type() == QEvent::ApplicationPaletteChange)
            for (QWidget* w : window_->findChildren<QWidget*>())
                if (!w->styleSheet().isEmpty())
                    w->setStyleSheet(w->styleSheet());
        return false;
    }

private:
    QWidget* window_;
};

// Moves `r` (a frame) as little as it takes into `area`; the top left corner
// wins where it cannot fit.
QRect movedInto(QRect r, const QRect& area)
{
    r.moveRight(std::min(r.right(), area.right()));
    r.moveBottom(std::min(r.bottom(), area.bottom()));
    r.moveLeft(std::max(r.left(), area.left()));
    r.moveTop(std::max(r.top(), area.top()));
    return r;
}

// The window the user works in, if another one is shown.
const QWidget* anchorFor(const QWidget* window)
{
    const QWidget* active = QApplication::activeWindow();
    if (active && active != window && active->isVisible())
        return active;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && w->windowType() == Qt::Window)
            return w;
    return nullptr;
}

}  // namespace

void makeContentScrollable(QWidget* window)
{
    QLayout* own = window->layout();
    if (!own)
        return;
    auto* content = new QWidget;
    // A widget takes over another's layout together with the widgets laid out in it.
    content->setLayout(own);
    auto* area = new QScrollArea(window);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(area);
    new MinimumFollower(window, content);
}

QMargins frameMarginsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    if (window->isVisible() && frame != client)
        return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                frame.bottom() - client.bottom()};
    return {0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0};
}

QSize minimumForScreen(const QWidget* window, const QScreen* screen)
{
    QSize need = window->minimumSizeHint().expandedTo(QSize(0, 0));
    if (const QScrollArea* area = contentArea(window); area && area->widget()) {
        const QWidget* content = area->widget();
        need = content->minimumSizeHint().expandedTo(content->minimumSize());
        // Wrapped text takes more lines at the minimum width than the hint says.
        if (content->hasHeightForWidth())
            need.setHeight(std::max(need.height(), content->heightForWidth(need.width())));
        if (const QWidget* bar = window->layout() ? window->layout()->menuBar() : nullptr)
            need =
                QSize(std::max(need.width(), bar->minimumSizeHint().width()), need.height() + bar->sizeHint().height());
    }
    if (!screen)
        screen = window->screen();
    if (!screen)
        return need;
    const QMargins frame = frameMarginsOf(window);
    const QSize room = screen->availableGeometry().size().shrunkBy(frame);
    // A screen smaller than any window still leaves the window a size to work with.
    return need.boundedTo(room).expandedTo(QSize(120, 90));
}

void prepareToShow(QWidget* window)
{
    if (window->isVisible() || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    QScreen* screen = window->screen();
    const QMargins frame = frameMarginsOf(window);
    QRect client = window->geometry();
    // The first time, and whenever the window in use has gone to another
    // screen since, the window opens over it; else where it was left.
    const bool first = !window->property(kShownBefore).toBool();
    window->setProperty(kShownBefore, true);
    if (const QWidget* anchor = anchorFor(window); anchor && (first || anchor->screen() != screen)) {
        screen = anchor->screen();
        client.moveCenter(anchor->frameGeometry().center());
    }
    if (!screen)
        return;
    if (window->screen() != screen)
        window->setScreen(screen);
    const QSize minimum = minimumForScreen(window, screen);
    window->setMinimumSize(minimum);
    const QRect area = screen->availableGeometry();
    client.setSize(client.size().boundedTo(area.size().shrunkBy(frame)).expandedTo(minimum));
    const QRect placed = movedInto(client.marginsAdded(frame), area).marginsRemoved(frame);
    window->setGeometry(placed);
}

}  // namespace ui
