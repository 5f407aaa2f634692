// Over opaque 8-bit pixels the engine hands compositings on instead of computing them. The
// result must be what the computed path gives, bit for bit: the computed path is forced by
// giving the engine the same float values through a float texture, which it never takes as solid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "CoreImageTestSupport.h"
#include "Metal/MTLDevice.h"

namespace {

constexpr int kWidth = 600, kHeight = 300;
constexpr PixelRect kFrame{0, 0, kWidth, kHeight};

// A patterned frame, opaque or with alpha varying from pixel to pixel (colours kept ≤ alpha).
std::shared_ptr<MTLTexture> byteTexture(bool translucent) {
    auto descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatBGRA8Unorm, kWidth,
                                                                               kHeight, false);
    auto texture = MTLCreateSystemDefaultDevice()->newTextureWithDescriptor(descriptor);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = texture->rowBytes(std::size_t(y)) + 4 * x;
            const int alpha = translucent && (x + y) % 3 ? 120 + x % 130 : 255;
            const int colours[3] = {x * 7, y * 5, x ^ y};
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::min(colours[c] % 256, alpha));
            p[3] = static_cast<std::uint8_t>(alpha);
        }
    return texture;
}

// The same pixels as the engine reads them, held in a float texture.
std::shared_ptr<CIImage> floatTwin(const std::shared_ptr<CIImage>& image) {
    return CIImage::imageWithMTLTexture(textureOf(render(image, kFrame), MTLPixelFormatRGBA32Float), {});
}

std::shared_ptr<CIImage> sourceOver(const std::shared_ptr<CIImage>& image, const std::shared_ptr<CIImage>& background) {
    return outputOf("CISourceOverCompositing", {{kCIInputImageKey, image}, {kCIInputBackgroundImageKey, background}});
}

struct Lens {
    double x, y, radius;
};
// Two overlapping lenses and one that crosses the frame's corner.
constexpr Lens kLenses[] = {{150, 140, 60}, {220, 160, 75}, {570, 30, 50}};

// The bump covering as the covering pass builds it: the lenses one over the other, laid over
// the source, blended through the joined discs.
std::shared_ptr<CIImage> bumpCovering(const std::shared_ptr<CIImage>& source, double scale) {
    std::shared_ptr<CIImage> lenses = source, discs;
    for (const Lens& l : kLenses) {
        auto bump = outputOf("CIBumpDistortion", {{kCIInputImageKey, lenses},
                                                  {kCIInputCenterKey, CIVector(l.x, l.y)},
                                                  {kCIInputRadiusKey, CINumber(l.radius)},
                                                  {kCIInputScaleKey, CINumber(scale)}});
        lenses = sourceOver(bump, lenses);
        auto disc = outputOf("CIRadialGradient", {{"inputRadius0", CINumber(l.radius)},
                                                  {"inputRadius1", CINumber(l.radius + 1)},
                                                  {"inputColor0", CIColor(0, 1, 0, 1)},
                                                  {"inputColor1", CIColor(0, 0, 0, 0)},
                                                  {kCIInputCenterKey, CIVector(l.x, l.y)}})
                        ->imageByCroppingToRect(source->extent());
        discs = discs ? sourceOver(disc, discs) : disc;
    }
    return outputOf("CIBlendWithMask", {{kCIInputImageKey, lenses},
                                        {kCIInputBackgroundImageKey, sourceOver(lenses, source)},
                                        {kCIInputMaskImageKey, discs}});
}

bool sameBits(const Picture& a, const Picture& b) {
    return a.pixels.size() == b.pixels.size() &&
           std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(float)) == 0;
}

TEST(SolidSource, OpaqueBytesReadAsAlphaExactlyOne) {
    const Picture p = render(CIImage::imageWithMTLTexture(byteTexture(false), {}), kFrame);
    for (std::size_t i = 3; i < p.pixels.size(); i += 4) ASSERT_EQ(p.pixels[i], 1.0f) << i / 4;
}

TEST(SolidSource, CompositingOverOpaqueBytesIsHandedOnOnlyThere) {
    const PixelRect farFromTheLens{400, 200, 500, 280};
    const auto firstCompositingOver = [](const std::shared_ptr<CIImage>& source) {
        auto bump = outputOf("CIBumpDistortion", {{kCIInputImageKey, source},
                                                  {kCIInputCenterKey, CIVector(150, 140)},
                                                  {kCIInputRadiusKey, CINumber(60)},
                                                  {kCIInputScaleKey, CINumber(1.0)}});
        return sourceOver(bump, source)->recipe();
    };
    auto opaque = CIImage::imageWithMTLTexture(byteTexture(false), {});
    EXPECT_EQ(firstCompositingOver(opaque)->passthroughInput(farFromTheLens), 0u);
    EXPECT_FALSE(firstCompositingOver(floatTwin(opaque))->passthroughInput(farFromTheLens));
    EXPECT_FALSE(firstCompositingOver(CIImage::imageWithMTLTexture(byteTexture(true), {}))
                     ->passthroughInput(farFromTheLens));
}

TEST(SolidSource, BumpCoveringGivesTheComputedPixelsBitForBit) {
    for (bool translucent : {false, true})
        for (double scale : {1.0, -0.7}) {
            auto source = CIImage::imageWithMTLTexture(byteTexture(translucent), {});
            const Picture handedOn = render(bumpCovering(source, scale), kFrame);
            const Picture computed = render(bumpCovering(floatTwin(source), scale), kFrame);
            EXPECT_TRUE(sameBits(handedOn, computed)) << "translucent " << translucent << " scale " << scale;
        }
}

// Into 8-bit memory the untouched parts of the frame are copied as bytes, tile by tile or cell
// by cell around the lenses; the rest is converted. Both must give the computed path's bytes.
TEST(SolidSource, BumpCoveringIntoEightBitsGivesTheComputedBytes) {
    const auto bytesOf = [](const std::shared_ptr<CIImage>& image) {
        std::vector<std::uint8_t> bytes(std::size_t(kWidth) * kHeight * 4);
        CIContext::context()->render(image, bytes.data(), std::size_t(kWidth) * 4, toCGRect(kFrame), kCIFormatBGRA8,
                                     CGColorSpaceCreateDeviceRGB());
        return bytes;
    };
    for (bool translucent : {false, true}) {
        auto source = CIImage::imageWithMTLTexture(byteTexture(translucent), {});
        EXPECT_EQ(bytesOf(bumpCovering(source, 1.0)), bytesOf(bumpCovering(floatTwin(source), 1.0)))
            << "translucent " << translucent;
    }
}

}  // namespace
