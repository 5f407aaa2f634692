#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "Vision/VNFaceLandmarks.h"
#include "Vision/engine/FaceBoxes.h"
#include "Vision/engine/ImageGeometry.h"
#include "Vision/engine/LandmarkConstellation.h"
#include "Vision/engine/PictureInsideBars.h"
#include "Vision/engine/SmallFaceTiles.h"
#include "Vision/engine/UprightImage.h"
#include "Vision/engine/WeightedNms.h"

namespace vn {
namespace {

TEST(UprightImage, EveryOrientationPlacesTheFirstStoredRowWhereItsTagSays) {
    // A 3x2 stored picture (2 rows, 3 columns) with distinct values; where do stored (0,0) and
    // (0,1) end up in the upright picture?
    const cv::Mat stored = (cv::Mat_<uchar>(2, 3) << 1, 2, 3, 4, 5, 6);
    struct Case {
        CGImagePropertyOrientation orientation;
        cv::Size upright;
        cv::Point first, second;  // (x, y) in the upright picture
    };
    const Case cases[] = {
        {kCGImagePropertyOrientationUp, {3, 2}, {0, 0}, {1, 0}},
        {kCGImagePropertyOrientationUpMirrored, {3, 2}, {2, 0}, {1, 0}},
        {kCGImagePropertyOrientationDown, {3, 2}, {2, 1}, {1, 1}},
        {kCGImagePropertyOrientationDownMirrored, {3, 2}, {0, 1}, {1, 1}},
        {kCGImagePropertyOrientationLeftMirrored, {2, 3}, {0, 0}, {0, 1}},
        {kCGImagePropertyOrientationRight, {2, 3}, {1, 0}, {1, 1}},
        {kCGImagePropertyOrientationRightMirrored, {2, 3}, {1, 2}, {1, 1}},
        {kCGImagePropertyOrientationLeft, {2, 3}, {0, 2}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const cv::Mat up = orientUpright(stored, c.orientation);
        EXPECT_EQ(up.size(), c.upright);
        EXPECT_EQ(up.at<uchar>(c.first), 1);
        EXPECT_EQ(up.at<uchar>(c.second), 2);
        EXPECT_EQ(UprightImage(cv::Mat(2, 3, CV_8UC4), c.orientation).size(), c.upright);
    }
    EXPECT_THROW(orientUpright(stored, CGImagePropertyOrientation(9)), std::invalid_argument);
}

TEST(UprightImage, ARegionMatchesTheSameRectOfTheWholeUprightImageInEveryOrientation) {
    cv::Mat stored(37, 52, CV_8UC4), large(521, 512, CV_8UC4);
    cv::randu(stored, 0, 256);
    cv::randu(large, 0, 256);
    const cv::Rect rect(5, 9, 20, 14);
    for (int o = kCGImagePropertyOrientationUp; o <= static_cast<int>(kCGImagePropertyOrientationLeft); ++o) {
        SCOPED_TRACE(o);
        UprightImage image(stored, CGImagePropertyOrientation(o));
        // The whole image: the stored pixels converted, then put upright, for a small picture and
        // one large enough to be converted band by band (521 rows: a part band too).
        for (const cv::Mat& whole : {stored, large}) {
            cv::Mat grey, bgr;
            cv::cvtColor(whole, grey, cv::COLOR_BGRA2GRAY);
            cv::cvtColor(whole, bgr, cv::COLOR_BGRA2BGR);
            UprightImage wholeImage(whole, CGImagePropertyOrientation(o));
            EXPECT_EQ(cv::norm(wholeImage.gray(), orientUpright(grey, CGImagePropertyOrientation(o)), cv::NORM_INF), 0);
            EXPECT_EQ(cv::norm(wholeImage.bgr(), orientUpright(bgr, CGImagePropertyOrientation(o)), cv::NORM_INF), 0);
        }
        EXPECT_EQ(cv::norm(image.region(rect, 3), image.bgr()(rect), cv::NORM_INF), 0);
        EXPECT_EQ(cv::norm(image.region(rect, 1), image.gray()(rect), cv::NORM_INF), 0);
        // Clipped to the image; shrunk by area averaging to the size asked for.
        const cv::Rect whole({}, image.size());
        EXPECT_EQ(image.region(cv::Rect(-4, -4, 1000, 1000), 1).size(), image.size());
        cv::Mat half;
        cv::resize(image.gray()(cv::Rect(0, 0, 16, 12)), half, {8, 6}, 0, 0, cv::INTER_AREA);
        EXPECT_LE(cv::norm(image.region(cv::Rect(0, 0, 16, 12), 1, {8, 6}), half, cv::NORM_INF), 1);
        EXPECT_TRUE(image.region(cv::Rect(whole.width, 0, 5, 5), 3).empty());

        // Rows are read in place where only the row order differs, else from a BGR conversion;
        // clipped like a region.
        const bool inPlace = o == kCGImagePropertyOrientationUp || o == kCGImagePropertyOrientationDownMirrored;
        const cv::Rect pastTheRightEdge = rect + cv::Point(whole.width - rect.br().x + 3, 0);
        const UprightRows rows = image.rows(pastTheRightEdge);
        const cv::Rect seen = pastTheRightEdge & whole;
        EXPECT_EQ(rows.size, seen.size());
        EXPECT_EQ(rows.channels, inPlace ? 4 : 3);
        EXPECT_EQ(rows.kept.empty(), inPlace);
        int differing = 0;
        for (int y = 0; y < seen.height; ++y)
            for (int x = 0; x < seen.width; ++x)
                differing += std::memcmp(rows.firstRow + y * rows.rowStep + x * rows.channels,
                                         &image.bgr().at<cv::Vec3b>(seen.y + y, seen.x + x), 3) != 0;
        EXPECT_EQ(differing, 0);
    }
}

TEST(ImageGeometry, NormalizedBoxesHaveTheirOriginAtTheLowerLeft) {
    const cv::Size image(200, 100);
    const CGRect topLeft = normalizedRect(cv::Rect2d(0, 0, 50, 25), image);
    EXPECT_EQ(topLeft, CGRectMake(0, 0.75, 0.25, 0.25));
    const cv::Rect2d back = pixelRect(topLeft, image);
    EXPECT_NEAR(back.y, 0, 1e-12);
    EXPECT_NEAR(back.height, 25, 1e-12);
    EXPECT_EQ(pointInBox({10, 20}, cv::Rect2d(10, 20, 40, 40)), CGPointMake(0, 1));
}

TEST(FaceBoxes, PlatformBoxIsALargerSquareRaisedForTheForeheadAndConvertsBack) {
    const cv::Rect2d d(100, 100, 100, 100);
    const cv::Rect2d p = platformBoxFromLandmarkBox(d);
    EXPECT_GT(p.width, d.width);
    EXPECT_LT(p.y, d.y - 0.2 * d.height);           // room above the brows
    EXPECT_GE(p.y + p.height, d.y + d.height);      // chin inside
    const cv::Rect2d again = landmarkBoxFromPlatformBox(p);
    EXPECT_NEAR(again.x, d.x, 1e-9);
    EXPECT_NEAR(again.y, d.y, 1e-9);
    EXPECT_NEAR(again.width, d.width, 1e-9);
}

TEST(WeightedNms, MergesOverlapsByScoreAndKeepsSeparateFaces) {
    std::vector<DetectedFace> in{{cv::Rect2d(0, 0, 10, 10), 0.9f},
                                 {cv::Rect2d(2, 0, 10, 10), 0.3f},   // IoU 0.67 with the first
                                 {cv::Rect2d(50, 50, 10, 10), 0.8f}};
    const auto out = weightedNonMaxSuppression(in, 0.3);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0].confidence, 0.9f);
    EXPECT_NEAR(out[0].box.x, 0.3 * 2 / 1.2, 1e-6);
    EXPECT_EQ(out[1].box, cv::Rect2d(50, 50, 10, 10));
    // Overlap of exactly the threshold is not suppressed.
    const double iou = intersectionOverUnion(cv::Rect2d(0, 0, 10, 10), cv::Rect2d(0, 0, 10, 3));
    EXPECT_DOUBLE_EQ(iou, 0.3);
    EXPECT_EQ(weightedNonMaxSuppression({{cv::Rect2d(0, 0, 10, 10), 1}, {cv::Rect2d(0, 0, 10, 3), 1}}, 0.3).size(), 2u);
}

TEST(WeightedNms, APartOfABetterFaceIsDropped) {
    const auto kept = dropContainedFaces({{cv::Rect2d(0, 0, 10, 10), 0.9f},
                                          {cv::Rect2d(4, 4, 10, 10), 0.7f},     // 36% inside: kept
                                          {cv::Rect2d(2, -2, 6, 6), 0.6f}});   // 67% inside: dropped
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_FLOAT_EQ(kept[1].confidence, 0.7f);
}

TEST(PictureInsideBars, FlatEdgeRowsAndColumnsAreLeftOutAndNothingElse) {
    const auto pictureInsideBars = [](const cv::Mat& grey) {
        UprightImage image(grey, kCGImagePropertyOrientationUp);
        return vn::pictureInsideBars(image);
    };
    // A 200x100 frame: noisy picture inside bars of any flat colour, with compression noise.
    const cv::Rect inside(30, 10, 140, 70);
    auto frame = [&](cv::Scalar bar, int barNoise) {
        cv::Mat grey(100, 200, CV_8U, bar), noise(grey.size(), CV_8U);
        cv::randu(noise, 0, barNoise + 1);
        grey += noise;
        cv::randu(grey(inside), 0, 256);
        return grey;
    };
    EXPECT_EQ(pictureInsideBars(frame(cv::Scalar(16), 4)), inside);
    {  // stored bottom-up, as video frames often are: the rectangle is the upright one
        cv::Mat stored;
        cv::flip(frame(cv::Scalar(16), 4), stored, 0);
        UprightImage image(stored, kCGImagePropertyOrientationDownMirrored);
        EXPECT_EQ(vn::pictureInsideBars(image), inside);
    }
    EXPECT_EQ(pictureInsideBars(frame(cv::Scalar(235), 0)), inside);
    EXPECT_EQ(pictureInsideBars(frame(cv::Scalar(16), 40)), cv::Rect(0, 0, 200, 100));  // not a bar
    EXPECT_EQ(pictureInsideBars(cv::Mat(100, 200, CV_8U, cv::Scalar(0))), cv::Rect());
    {  // bars wider than the strips the scan converts at a time
        cv::Mat wide(300, 700, CV_8U, cv::Scalar(16));
        const cv::Rect picture(150, 70, 403, 161);
        cv::randu(wide(picture), 0, 256);
        EXPECT_EQ(pictureInsideBars(wide), picture);
    }

    // A dim, low-contrast face touching the edge keeps its row and column.
    cv::Mat dark(100, 200, CV_8U, cv::Scalar(16));
    cv::circle(dark, {5, 94}, 10, cv::Scalar(40), cv::FILLED);
    EXPECT_EQ(pictureInsideBars(dark), cv::Rect(0, 84, 16, 16));
}

TEST(SmallFaceTiles, TilesAreSetByTheSmallestFaceNotTheFrameSize) {
    // A 20-pixel face must span 14 network pixels: no region wider than 365 pixels is read whole
    // without tiles, whatever the frame; each level of tiles doubles the side, and a coarser level
    // barely smaller than the frame (1462 in a 1473-pixel picture) is left to the whole frame.
    EXPECT_TRUE(smallFaceTiles({365, 300}).empty());
    // Looking only for larger faces takes the finer levels away: a 40-pixel face needs the
    // 20-pixel face's second level and up, and half a 494-pixel face none in twice its box.
    EXPECT_EQ(smallFaceTiles({1920, 1080}, 40).size(), 10u);
    EXPECT_TRUE(smallFaceTiles({988, 988}, 247).empty());
    struct Case {
        cv::Size frame;
        std::map<int, std::size_t> tilesBySide;
    };
    for (const Case& c : {Case{{400, 300}, {{365, 2}}}, Case{{1000, 700}, {{365, 12}, {731, 2}}},
                          Case{{1473, 1080}, {{365, 24}, {731, 6}}}, Case{{1920, 1080}, {{365, 28}, {731, 8}, {1462, 2}}},
                          Case{{1080, 1920}, {{365, 28}, {731, 8}, {1462, 2}}},
                          Case{{3840, 2160}, {{365, 112}, {731, 28}, {1462, 8}, {2925, 2}}}}) {
        SCOPED_TRACE(testing::PrintToString(c.frame));
        std::map<int, std::vector<cv::Rect>> levels;
        for (const cv::Rect& t : smallFaceTiles(c.frame)) levels[std::max(t.width, t.height)].push_back(t);
        ASSERT_EQ(levels.size(), c.tilesBySide.size());
        for (const auto& [side, tiles] : levels) {
            SCOPED_TRACE(side);
            EXPECT_EQ(tiles.size(), c.tilesBySide.at(side));
            cv::Mat covered(c.frame, CV_8U, cv::Scalar(0));
            for (const cv::Rect& t : tiles) covered(t).setTo(1);
            EXPECT_EQ(cv::countNonZero(covered), c.frame.area());
            // Neighbours overlap by more than the smallest face the next coarser level finds.
            const double coarserSmallest = 14.0 * std::min(2 * side, std::max(c.frame.width, c.frame.height)) / 256;
            EXPECT_GT(tiles[0].br().x - tiles[1].x, coarserSmallest);
        }
    }

    const cv::Size hd(1920, 1080);
    const cv::Rect inner(576, 715, 365, 365);  // neighbours left, right and above
    EXPECT_TRUE(leftToOtherRegions(cv::Rect2d(0, 300, 60, 60), inner, hd));
    EXPECT_TRUE(leftToOtherRegions(cv::Rect2d(340, 200, 60, 60), inner, hd));
    EXPECT_FALSE(leftToOtherRegions(cv::Rect2d(200, 340, 60, 60), inner, hd));  // its bottom is the frame's
    EXPECT_FALSE(leftToOtherRegions(cv::Rect2d(200, 200, 60, 60), inner, hd));
    EXPECT_FALSE(leftToOtherRegions(cv::Rect2d(0, 0, 60, 60), cv::Rect(0, 0, 365, 365), hd));  // frame corner
    // Faces up to twice the smallest that the next level finds (14 * 731 / 256 = 40 px) stay.
    EXPECT_FALSE(leftToOtherRegions(cv::Rect2d(100, 100, 79, 79), inner, hd));
    EXPECT_TRUE(leftToOtherRegions(cv::Rect2d(100, 100, 81, 81), inner, hd));
}

TEST(LandmarkConstellation, FollowsThe76PointOrder) {
    FacePoints68 m;
    for (int i = 0; i < 68; ++i) m[std::size_t(i)] = cv::Point2d(i, 2 * i);
    const FacePoints76 p = constellationFrom68(m);
    const std::pair<int, int> same[] = {{0, 36}, {5, 41}, {7, 42}, {12, 47}, {26, 27}, {30, 30}, {35, 27},
                                        {38, 30}, {39, 48}, {42, 51}, {48, 57}, {50, 59}, {51, 60}, {58, 67},
                                        {59, 0},  {63, 4},  {67, 8},  {71, 12}, {75, 16}, {14, 17}, {19, 21},
                                        {20, 22}, {25, 26}};
    for (const auto& [index, source] : same) EXPECT_EQ(p[std::size_t(index)], m[std::size_t(source)]) << index;
    EXPECT_EQ(p[6], cv::Point2d(38.5, 77));   // mean of m36-m41
    EXPECT_EQ(p[13], cv::Point2d(44.5, 89));  // mean of m42-m47
    // Evenly spaced brow points resample evenly: 5 points to 6 steps of 0.8.
    EXPECT_NEAR(p[15].x, 17.8, 1e-9);
    EXPECT_NEAR(p[16].x, 18.6, 1e-9);
}

TEST(VNFaceLandmarks2D, RegionsTakeTheirPointsFromAllPoints) {
    std::vector<CGPoint> all;
    for (int i = 0; i < 76; ++i) all.push_back(CGPointMake(i / 100.0, 0.5));
    const VNFaceLandmarks2D landmarks(all, CGRectMake(0.2, 0.4, 0.5, 0.2), 1);
    const std::pair<const VNFaceLandmarks2D::Region*, std::vector<int>> regions[] = {
        {&landmarks.leftEye(), {0, 1, 2, 3, 4, 5}},   {&landmarks.leftPupil(), {6}},
        {&landmarks.rightPupil(), {13}},              {&landmarks.noseCrest(), {35, 36, 37, 38}},
        {&landmarks.medianLine(), {35, 36, 37, 38, 30, 42, 48, 67}},
    };
    for (const auto& [region, indices] : regions) {
        ASSERT_EQ((*region)->pointCount(), indices.size());
        for (std::size_t k = 0; k < indices.size(); ++k)
            EXPECT_EQ((*region)->normalizedPoints()[k], all[std::size_t(indices[k])]);
    }
    const std::size_t counts[] = {landmarks.faceContour()->pointCount(), landmarks.nose()->pointCount(),
                                  landmarks.outerLips()->pointCount(), landmarks.innerLips()->pointCount(),
                                  landmarks.leftEyebrow()->pointCount(), landmarks.rightEye()->pointCount()};
    EXPECT_EQ(std::vector<std::size_t>(std::begin(counts), std::end(counts)), (std::vector<std::size_t>{17, 9, 12, 8, 6, 6}));
    EXPECT_EQ(landmarks.allPoints()->pointCount(), 76u);
    EXPECT_FALSE(landmarks.allPoints()->precisionEstimatesPerPoint().has_value());
    const auto inImage = landmarks.leftPupil()->pointsInImageOfSize(CGSizeMake(100, 50));
    EXPECT_NEAR(inImage[0].x, (0.2 + 0.06 * 0.5) * 100, 1e-9);
    EXPECT_NEAR(inImage[0].y, (0.4 + 0.5 * 0.2) * 50, 1e-9);
    EXPECT_THROW(VNFaceLandmarks2D(std::vector<CGPoint>(68), CGRect{}, 1), std::invalid_argument);
}

}  // namespace
}  // namespace vn
