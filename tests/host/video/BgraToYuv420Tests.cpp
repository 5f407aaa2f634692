#include <cmath>
#include <gtest/gtest.h>
#include <random>

#include "host/video/BgraToYuv420.h"

namespace {

struct Yuv {
    double y, u, v;
};

// The textbook conversion in double precision, limited range.
Yuv reference(double red, double green, double blue, double kr, double kb) {
    const double y = kr * red + (1 - kr - kb) * green + kb * blue;
    return {16 + 219 * y / 255, 128 + 224 * (blue - y) / (2 * (1 - kb)) / 255, 128 + 224 * (red - y) / (2 * (1 - kr)) / 255};
}

TEST(BgraToYuv420, MatchesThePlainConversionInEitherRowOrder) {
    const struct {
        int matrix;
        double kr, kb;
    } matrices[] = {{1, 0.2126, 0.0722}, {6, 0.299, 0.114}, {9, 0.2627, 0.0593}, {2, 0.299, 0.114}};
    constexpr int width = 10, height = 6;
    VideoFrame frame;
    frame.resize(width, height);
    std::mt19937 random(7);
    for (auto& byte : frame.pixels) byte = static_cast<std::uint8_t>(random());

    for (const auto order : {RowOrder::TopDown, RowOrder::BottomUp}) {
        frame.rowOrder = order;
        for (const auto& m : matrices) {
            SCOPED_TRACE("matrix " + std::to_string(m.matrix) + (order == RowOrder::BottomUp ? ", bottom-up" : ", top-down"));
            std::vector<std::uint8_t> y(width * height), u(width * height / 4), v(width * height / 4);
            convertBgraToYuv420(frame, {y.data(), width, u.data(), width / 2, v.data(), width / 2}, m.matrix);
            for (int row = 0; row < height; ++row) {
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* p = frame.pixelFromTop(x, row);
                    EXPECT_NEAR(y[row * width + x], reference(p[2], p[1], p[0], m.kr, m.kb).y, 0.51) << x << "," << row;
                }
            }
            for (int row = 0; row < height / 2; ++row) {
                for (int x = 0; x < width / 2; ++x) {
                    double red = 0, green = 0, blue = 0;
                    for (int corner = 0; corner < 4; ++corner) {
                        const std::uint8_t* p = frame.pixelFromTop(2 * x + corner % 2, 2 * row + corner / 2);
                        blue += p[0] / 4.0, green += p[1] / 4.0, red += p[2] / 4.0;
                    }
                    const Yuv expected = reference(red, green, blue, m.kr, m.kb);
                    EXPECT_NEAR(u[row * width / 2 + x], expected.u, 0.51) << x << "," << row;
                    EXPECT_NEAR(v[row * width / 2 + x], expected.v, 0.51) << x << "," << row;
                }
            }
        }
    }
}

}  // namespace
