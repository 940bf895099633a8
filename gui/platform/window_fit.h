#pragma once
// A window on the screen at hand, whatever the scale factor. Its laid-out
// content sits in a frameless scroll area: the window never needs to be larger
// than the screen, and what does not fit scrolls instead of being squeezed.
// The window's minimum is its content's minimum (no caption is ever cut) as
// far as the screen it is on has room, and follows the content and the screen.
// A window shown for the first time opens on the screen of the window the user
// is working in, inside its available area.

#include <QMargins>
#include <QSize>

class QScreen;
class QWidget;

namespace ui {

// At loading time, before the panel's controls are collected.
void makeContentScrollable(QWidget* window);
// What the window manager adds around the client area; estimated from the
// style's title bar while the window has not been shown.
QMargins frameMarginsOf(const QWidget* window);
// The client area's minimum for `screen` (the window's own screen if null).
QSize minimumForScreen(const QWidget* window, const QScreen* screen);
// Before a hidden window is shown: the first time, and when the window in
// use (if another one is shown) is on another screen, placed over that one;
// then given the minimum for the screen it opens on and moved, as little as
// it takes, into that screen's available area.
void prepareToShow(QWidget* window);

}  // namespace ui
