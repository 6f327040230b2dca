// Where the chart's labels go: clear of each other, of the lines and of the edges, or left out.
#include <gtest/gtest.h>

#include "ui/qt/chart_labels.h"

namespace {

using platform::ui::qt::place_level_labels;
using platform::ui::qt::place_line_labels;

bool Overlap(const std::optional<QRectF>& a, const std::optional<QRectF>& b) {
    return a && b && a->intersects(*b);
}

TEST(ChartLabels, LineLabelsTakeTheFirstFreeRowAndTurnLeftAtTheRightEdge) {
    // Rows of 10 from 0 within [0, 200]; labels 50 wide.
    auto boxes = place_line_labels({10, 30, 50, 195}, {50, 50, 50, 50}, 0, 200, 0, 10, 2);
    ASSERT_EQ(boxes.size(), 4u);
    ASSERT_TRUE(boxes[0] && boxes[1] && boxes[3]);
    EXPECT_EQ(boxes[0]->top(), 0) << "the first row";
    EXPECT_GT(boxes[0]->left(), 10) << "to the right of its line";
    EXPECT_EQ(boxes[1]->top(), 10) << "the next row, the first being taken there";
    EXPECT_FALSE(boxes[2]) << "no row left near it: left out, not drawn over another";
    EXPECT_LT(boxes[3]->right(), 195) << "at the right edge, to the left of its line";
    for (const auto& box : boxes) {
        if (!box) continue;
        EXPECT_GE(box->left(), 0);
        EXPECT_LE(box->right(), 200);
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(Overlap(boxes[i], boxes[j])) << i << " and " << j;
    EXPECT_TRUE(place_line_labels({10}, {50}, 0, 200, 0, 10, 0)[0] == std::nullopt)
        << "no rows, no labels";
}

TEST(ChartLabels, LevelLabelsKeepClearOfEachOtherOfEveryLineAndOfThePlotsEdges) {
    const QRectF plot(0, 0, 300, 200);
    const QSizeF size(80, 12);
    struct Case {
        const char* name;
        std::vector<double> ys;
    };
    for (const Case& c : {Case{"apart", {50, 150}}, Case{"at the top edge", {5, 100}},
                          Case{"close together", {60, 66, 72}}, Case{"at one height", {80, 80}}}) {
        auto boxes = place_level_labels(c.ys, std::vector<QSizeF>(c.ys.size(), size), plot);
        ASSERT_EQ(boxes.size(), c.ys.size()) << c.name;
        EXPECT_TRUE(boxes[0]) << c.name << ": the first always finds room";
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (!boxes[i]) continue;
            EXPECT_TRUE(plot.contains(*boxes[i])) << c.name;
            for (double y : c.ys)
                EXPECT_FALSE(y > boxes[i]->top() - 1 && y < boxes[i]->bottom() + 1)
                    << c.name << ": label " << i << " crosses the line at " << y;
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(Overlap(boxes[i], boxes[j])) << c.name << ": " << i << ", " << j;
        }
    }
    // Lines apart: each label just above its own line, at the right end.
    auto apart = place_level_labels({50, 150}, {size, size}, plot);
    EXPECT_LT(apart[1]->bottom(), 150);
    EXPECT_GT(apart[1]->bottom(), 140);
    EXPECT_GT(apart[1]->left(), 150);
    // A line at the top edge: its label below it.
    EXPECT_GT(place_level_labels({5}, {size}, plot)[0]->top(), 5);
}

}  // namespace
