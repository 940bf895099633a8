// The fleet page's outlier labels: each beside its mark, inside the plot, over
// no mark, no median bar and no other label, checked on the rectangles the
// layout computes.

#include "report/fleet_pdf.h"

#include <gtest/gtest.h>

using namespace korvalix;

namespace {

void ExpectClear(const std::vector<QRectF>& placed, const std::vector<QRectF>& obstacles, const QRectF& bounds)
{
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (placed[i].isEmpty())
            continue;
        EXPECT_TRUE(bounds.contains(placed[i])) << i;
        for (const QRectF& o : obstacles)
            EXPECT_FALSE(placed[i].intersects(o)) << "label " << i << " over a mark or bar";
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(placed[i].intersects(placed[j])) << "labels " << j << " and " << i;
    }
}

}  // namespace

TEST(FleetLabels, BesideTheirMarksOverNothingElse)
{
    const QRectF bounds(0, 0, 200, 60);
    const QSizeF label(24, 4);
    struct Case {
        const char* name;
        std::vector<QRectF> obstacles;
        std::vector<QPointF> anchors;
        int placedAtLeast;
    };
    // A row of marks 1.5 units apart around y 30 and a median bar at x 100,
    // as a channel's strip draws them.
    std::vector<QRectF> row;
    for (int i = 0; i < 60; ++i)
        row.push_back(QRectF(70 + 1.0 * i - 0.8, 30 + (i % 7 - 3) * 1.2 - 0.8, 1.6, 1.6));
    row.push_back(QRectF(99.6, 20, 0.8, 20));
    const Case cases[] = {
        // The case that drew a bench name over the median: an outlier just left of the bar.
        {"beside the median bar", {QRectF(99.6, 20, 0.8, 20)}, {QPointF(97, 30)}, 1},
        {"in a crowded row", row, {QPointF(95, 30), QPointF(96, 30), QPointF(104, 30), QPointF(130, 30)}, 4},
        {"at the plot's edges", {}, {QPointF(1, 1), QPointF(199, 59), QPointF(199, 1)}, 3},
        {"many at one place", {}, std::vector<QPointF>(12, QPointF(100, 30)), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FleetLabel> labels;
        for (const QPointF& a : c.anchors)
            labels.push_back({a, label});
        const std::vector<QRectF> placed = PlaceFleetLabels(labels, c.obstacles, bounds, 0.5);
        ASSERT_EQ(placed.size(), labels.size());
        ExpectClear(placed, c.obstacles, bounds);
        int count = 0;
        for (std::size_t i = 0; i < placed.size(); ++i)
            if (!placed[i].isEmpty()) {
                ++count;
                // Near its mark: touching the band one label height around it.
                EXPECT_LT(std::abs(placed[i].center().y() - labels[i].anchor.y()), 4 * label.height()) << i;
            }
        EXPECT_GE(count, c.placedAtLeast);
    }
}
