#include <gtest/gtest.h>

#include <cmath>

#include "Vision/engine/TrackerConfidence.h"

namespace vn {
namespace {

TEST(TrackerConfidence, AbsoluteScoreWhileTheTrackIsYoung) {
    const std::pair<double, float> cases[] = {{25, 1.0f}, {10, 1.0f}, {7.5, 0.5f}, {6.5, 0.3f}, {5, 0.0f}, {2, 0.0f}};
    for (const auto& [psr, expected] : cases) {
        TrackerConfidence c;
        EXPECT_NEAR(c.next(psr), expected, 1e-6) << psr;
    }
    TrackerConfidence c;
    EXPECT_EQ(c.next(std::nan("")), 0.0f);
    EXPECT_EQ(c.next(INFINITY), 0.0f);
}

TEST(TrackerConfidence, ASharpDropAgainstTheRunningAverageEndsAnEstablishedTrack) {
    TrackerConfidence c;
    for (int i = 0; i < 11; ++i) c.next(20);
    EXPECT_EQ(c.next(20), 1.0f);     // 12th update: relative score 1 as well
    EXPECT_LE(c.next(9), 0.3f);      // absolute 0.8, relative (0.45 - 0.4) / 0.4
    TrackerConfidence young;
    for (int i = 0; i < 10; ++i) young.next(20);
    EXPECT_NEAR(young.next(9), 0.8f, 1e-6);  // before the 12th update only the absolute score counts
}

TEST(TrackerConfidence, SteadyModeratePsrStaysAboveTheKeepThreshold) {
    TrackerConfidence c;
    float last = 0;
    for (double psr : {24.0, 20.0, 15.0, 12.0, 10.0, 9.0, 11.0, 10.0, 9.0, 12.0, 10.0, 9.0, 10.0, 11.0, 9.0, 8.5})
        last = c.next(psr);
    EXPECT_GT(last, 0.3f);
}

}  // namespace
}  // namespace vn
