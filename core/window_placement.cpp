/*
 * Clamps a stored client rectangle onto a screen area one axis at a time, the horizontal with the
 * left and right frame, the vertical with the top and bottom frame.
 */
#include "core/window_placement.h"

#include <algorithm>
#include <cstdint>

namespace korvalix {

namespace {

// One axis: the client's start and length within [areaStart, areaStart + areaLength),
// with `before` and `after` frame pixels on either side.
void PlaceAxis(int& start, int& length, int areaStart, int areaLength, int minimum, int before, int after)
{
    const std::int64_t room = std::int64_t{areaLength} - before - after;
    std::int64_t size = std::min<std::int64_t>(length, room);
    // The minimum beats the room: in an area of 1000 at 0 with frames 5 and 5, a minimum of 1200
    // gives highest -205 below lowest 5, so the client lands at 5.
    size = std::max<std::int64_t>(size, std::max(minimum, 1));
    const std::int64_t lowest = std::int64_t{areaStart} + before;
    const std::int64_t highest = std::int64_t{areaStart} + areaLength - after - size;
    std::int64_t position = std::max<std::int64_t>(std::min<std::int64_t>(start, highest), lowest);
    length = static_cast<int>(size);
    start = static_cast<int>(position);
}

}  // namespace

WindowRect PlaceOnScreen(const WindowRect& stored, const WindowRect& available, int minWidth, int minHeight,
                         const FrameMargins& frame)
{
    WindowRect placed = stored;
    PlaceAxis(placed.left, placed.width, available.left, available.width, minWidth, frame.left, frame.right);
    PlaceAxis(placed.top, placed.height, available.top, available.height, minHeight, frame.top, frame.bottom);
    return placed;
}

}  // namespace korvalix
