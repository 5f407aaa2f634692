#include <gtest/gtest.h>

#include "plugin/RenderGeometry.h"

namespace {
const TileGeometry kWorkedExample = tileGeometry({0, 0, 1920, 1080}, {100, 50, 612, 306});
}

TEST(RenderGeometry, WorkedExampleInTilePixels) {
    EXPECT_EQ(kWorkedExample.W, 1920);
    EXPECT_EQ(kWorkedExample.ox, 100);
    EXPECT_EQ(kWorkedExample.oy, 50);
    const auto rects = targetRectangles({0.5, 0.5, 0.1, 0.1}, kWorkedExample, {0, 0});
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], CGRectMake(860, 490, 192, 108));
    EXPECT_EQ(targetRectangles({0.5, 0.5, 0.1, 0.1}, kWorkedExample, {10, -5})[0], CGRectMake(870, 485, 192, 108));

    std::vector<double> landmarks(152, 0.0);
    landmarks[0] = landmarks[1] = 0.5;
    const auto lists = landmarkPointLists(landmarks, rects);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0][0], (CGPoint{956, 544}));
    EXPECT_EQ(lists[0][1], (CGPoint{860, 490}));
}

TEST(RenderGeometry, IncompleteGroupsAreDropped) {
    EXPECT_EQ(targetRectangles({0.1, 0.1, 0.1, 0.1, 0.2, 0.2, 0.2}, kWorkedExample, {0, 0}).size(), 1u);
    EXPECT_TRUE(targetRectangles({0.1, 0.1, 0.1}, kWorkedExample, {0, 0}).empty());
    struct Case {
        std::size_t values;
        std::size_t lists;
    } cases[] = {{151, 0}, {152, 1}, {153, 1}, {304, 2}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(landmarkPointLists(std::vector<double>(c.values, 0.25), {}).size(), c.lists) << c.values;
}

TEST(RenderGeometry, PointListsWithoutARectangleStayNormalized) {
    const auto rects = targetRectangles({0, 0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, tileGeometry({0, 0, 100, 100}, {0, 0, 100, 100}), {0, 0});
    const auto one = landmarkPointLists(std::vector<double>(152, 1.0), rects);
    EXPECT_EQ(one[0][0], (CGPoint{50, 50}));  // first rectangle only
    const auto two = landmarkPointLists(std::vector<double>(304, 1.0), {rects[0]});
    EXPECT_EQ(two[1][0], (CGPoint{1, 1}));
}
