#pragma once
// Where a window stored in the settings file may go on the screen at hand.
// Widget-free arithmetic; the UI layer supplies the screen and the frame.

namespace korvalix {

struct WindowRect {
    int left = 0, top = 0, width = 0, height = 0;

    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// What the window manager adds around the client area: the title bar is on top.
struct FrameMargins {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Brings a stored client area onto the available area of a screen: the size is
// no larger than the area leaves room for (frame included) and no smaller than
// the minimum; the window is then moved, as little as it takes, so that frame and
// client area lie within the area. Should the minimum not fit, the title bar's
// top left corner is put at the area's top left, where it can be reached.
// Arithmetic is done in 64 bits: stored values may be anything an int holds.
WindowRect PlaceOnScreen(const WindowRect& stored, const WindowRect& available, int minWidth, int minHeight,
                         const FrameMargins& frame);

}  // namespace korvalix
