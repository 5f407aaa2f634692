// Small float RGBA pictures for the Core Image tests: made from a function of the pixel, turned
// into images through a float texture, and rendered back through a CPU context.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "CoreImage/CIContext.h"
#include "CoreImage/CIFilter.h"
#include "CoreImage/CIImage.h"
#include "Metal/MTLTexture.h"

#include <gmock/gmock.h>
#include <cmath>

using RGBA = std::array<float, 4>;

struct Picture {
    PixelRect rect;
    std::vector<float> pixels;  // RGBA rows, row 0 at rect.y0

    RGBA at(std::int64_t x, std::int64_t y) const;
};

Picture makePicture(const PixelRect& rect, const std::function<RGBA(std::int64_t x, std::int64_t y)>& pixel);
// A float texture holding the picture (its rect must start at the origin).
std::shared_ptr<MTLTexture> textureOf(const Picture& picture, MTLPixelFormat format = MTLPixelFormatRGBA32Float);
std::shared_ptr<CIImage> imageOf(const Picture& picture);
Picture render(const std::shared_ptr<CIImage>& image, const PixelRect& rect);
// The texture's pixels as floats.
Picture readTexture(const MTLTexture& texture);

std::shared_ptr<CIImage> outputOf(const std::string& filterName, const CIDictionary& inputs);

// Largest absolute difference of any component, and where.
struct Difference {
    float value = 0;
    std::int64_t x = 0, y = 0;
};
Difference largestDifference(const Picture& a, const Picture& b);

MATCHER_P2(RGBANear, expected, tolerance, "") {
    for (int c = 0; c < 4; ++c)
        if (std::fabs(arg[c] - expected[c]) > tolerance) return false;
    return true;
}
