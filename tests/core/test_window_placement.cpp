// Bringing a stored window onto the available screen area.

#include "core/window_placement.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

namespace korvalix {

// Lets gtest print a WindowRect in failure messages instead of raw bytes.
void PrintTo(const WindowRect& r, std::ostream* os)
{
    *os << "left " << r.left << " top " << r.top << " width " << r.width << " height " << r.height;
}

namespace {

// A 1920 x 1040 area below a 40 px top bar; a 30 px title bar and 2 px borders.
constexpr WindowRect kArea{0, 40, 1920, 1040};
// The margins are left, top, right and bottom, as the cases bear out: the 30 lands above the
// window.
constexpr FrameMargins kFrame{2, 30, 2, 2};
constexpr int kMinWidth = 640, kMinHeight = 420;

struct PlacementCase {
    const char* name;
    WindowRect stored, expected;
};

// Worked: far right and bottom gives left 1920 − 2 − 790 = 1128 and top 40 + 1040 − 2 − 548 = 530.
// An oversize window shrinks to 1920 − 4 = 1916 wide and 1040 − 30 − 2 = 1008 high. An INT_MAX top
// with the minimum height gives 1080 − 2 − 420 = 658.
TEST(WindowPlacement, StoredGeometryBroughtOntoTheScreen)
{
    const PlacementCase cases[] = {
        {"on screen: kept", {10, 80, 790, 548}, {10, 80, 790, 548}},
        {"title bar under the top bar", {10, 40, 790, 548}, {10, 70, 790, 548}},
        {"far off to the left and top", {-100000, -100000, 790, 548}, {2, 70, 790, 548}},
        {"far off to the right and bottom", {100000, 100000, 790, 548}, {1128, 530, 790, 548}},
        {"width 100000", {10, 80, 100000, 548}, {2, 80, 1916, 548}},
        {"larger than the area both ways", {0, 0, 5000, 5000}, {2, 70, 1916, 1008}},
        {"smaller than the minimum", {300, 300, 10, 0}, {300, 300, kMinWidth, kMinHeight}},
        {"negative size", {300, 300, -5, -100000}, {300, 300, kMinWidth, kMinHeight}},
        {"extremes of int", {INT_MIN, INT_MAX, INT_MAX, INT_MIN}, {2, 658, 1916, kMinHeight}},
        {"partly beyond the right edge", {1500, 500, 790, 548}, {1128, 500, 790, 548}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceOnScreen(c.stored, kArea, kMinWidth, kMinHeight, kFrame), c.expected);
    }
}

// The minimum size wins over the area that is too small, and the window is pinned to the area's
// top left at 100 + 2 and 0 + 30, so the title bar stays reachable.
TEST(WindowPlacement, ScreenSmallerThanTheMinimumShowsTheTitleBar)
{
    const WindowRect small{100, 0, 600, 400};
    EXPECT_EQ(PlaceOnScreen({500, 500, 790, 548}, small, kMinWidth, kMinHeight, kFrame),
              (WindowRect{102, 30, kMinWidth, kMinHeight}));
}

TEST(WindowPlacement, SecondScreenAreaKeepsItsOwnCoordinates)
{
    const WindowRect right{1920, 0, 2560, 1440};
    EXPECT_EQ(PlaceOnScreen({2000, 100, 790, 548}, right, kMinWidth, kMinHeight, kFrame),
              (WindowRect{2000, 100, 790, 548}));
    // A window left of the area is moved to the area's left edge plus the border, 1920 + 2.
    EXPECT_EQ(PlaceOnScreen({10, 100, 790, 548}, right, kMinWidth, kMinHeight, kFrame),
              (WindowRect{1922, 100, 790, 548}));
}

}  // namespace
}  // namespace korvalix
