#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "Metal/Metal.h"
#include "Metal/PixelAccess.h"
#include "RenderTestSupport.h"
#include "render/ImageFilter/MetalImageFilter.h"

namespace {

using FaceReshapingTest = RenderTest;

// 76 distinct points spread over a 200 × 160 face box at (100, 60).
LandmarkPointList facePoints(double dx = 0) {
    LandmarkPointList points;
    for (int i = 0; i < 76; ++i) points.push_back({100 + dx + (i * 37 % 200), 60.0 + (i * 53 % 160)});
    return points;
}

double distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A smooth picture: red follows x, green follows y, blue a diagonal ripple, opaque.
std::shared_ptr<MTLTexture> gradientTexture(const std::shared_ptr<MTLDevice>& device, MTLPixelFormat format,
                                            std::size_t w, std::size_t h) {
    auto d = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(format, w, h, false);
    auto texture = device->newTextureWithDescriptor(d);
    const VXTextureArgument view = texture->shaderArgument();
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            vxWrite(view, x, y,
                    {float(x) / float(w), float(y) / float(h), 0.5f + 0.5f * std::sin(float(x + y) * 0.05f), 1.0f});
        }
    }
    return texture;
}

// Independent reference of a sampling warp: the input sampled bilinearly (edge-clamped) at
// warp(pixel centre), in double precision; nullopt from warp leaves the pixel unchanged.
using Warp = std::function<std::optional<CGPoint>(CGPoint)>;

VXFloat4 bilinear(const MTLTexture& t, CGPoint p) {
    const VXTextureArgument v = t.shaderArgument();
    auto clampTo = [](double c, std::size_t n) { return std::clamp(c - 0.5, 0.0, double(n - 1)); };
    const double fx = clampTo(p.x, t.width()), fy = clampTo(p.y, t.height());
    const auto x0 = std::uint32_t(fx), y0 = std::uint32_t(fy);
    const auto x1 = std::min<std::uint32_t>(x0 + 1, t.width() - 1), y1 = std::min<std::uint32_t>(y0 + 1, t.height() - 1);
    const double tx = fx - x0, ty = fy - y0;
    const VXFloat4 a = vxRead(v, x0, y0), b = vxRead(v, x1, y0), c = vxRead(v, x0, y1), d = vxRead(v, x1, y1);
    auto mix = [&](double p00, double p10, double p01, double p11) {
        return float((p00 * (1 - tx) + p10 * tx) * (1 - ty) + (p01 * (1 - tx) + p11 * tx) * ty);
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
}

// Compares an 8-bit output with the reference: changed pixels within one step, the rest exact.
void expectWarp(const MTLTexture& input, const MTLTexture& output, const Warp& warp) {
    ASSERT_EQ(output.width(), input.width());
    ASSERT_EQ(output.height(), input.height());
    ASSERT_EQ(output.pixelFormat(), input.pixelFormat());
    const VXTextureArgument in = input.shaderArgument(), out = output.shaderArgument();
    int changed = 0;
    for (std::uint32_t y = 0; y < input.height(); ++y) {
        for (std::uint32_t x = 0; x < input.width(); ++x) {
            const auto sample = warp({x + 0.5, y + 0.5});
            if (!sample) {
                ASSERT_EQ(std::memcmp(vxPixelAddress(in, x, y), vxPixelAddress(out, x, y), 4), 0) << x << ", " << y;
                continue;
            }
            const VXFloat4 e = bilinear(input, *sample);
            const std::uint8_t* o = vxPixelAddress(out, x, y);
            ASSERT_NEAR(o[2], vxUnormByte(e.r), 1) << x << ", " << y;
            ASSERT_NEAR(o[1], vxUnormByte(e.g), 1) << x << ", " << y;
            ASSERT_NEAR(o[0], vxUnormByte(e.b), 1) << x << ", " << y;
            changed += std::memcmp(vxPixelAddress(in, x, y), o, 4) != 0;
        }
    }
    EXPECT_GT(changed, 0);
}

// The documented eye bulge and jaw pull, written out plainly.
Warp eyeWarp(const EnlargeEyesUniform& u) {
    const double s = std::clamp(u.intensity / 10.0, -1.0, 0.9);
    return [=](CGPoint p) -> std::optional<CGPoint> {
        bool moved = false;
        for (auto c : {u.leftEyeCenterPosition, u.rightEyeCenterPosition}) {
            const double dx = p.x - c.x, dy = p.y - c.y;
            const double n = std::hypot(dx / u.radius.x, dy / u.radius.y);
            if (n >= 1) continue;
            const double f = 1 - s * (1 - n) * (1 - n);
            p = {c.x + dx * f, c.y + dy * f};
            moved = true;
        }
        return moved ? std::optional(p) : std::nullopt;
    };
}

Warp jawWarp(const EnlargeEyesUniform& u) {
    const CGPoint q{u.leftEyeCenterPosition.x, u.leftEyeCenterPosition.y};
    const double R = u.radius.x;
    double mx = (u.corePosition.x - q.x) * u.intensity / 200, my = (u.corePosition.y - q.y) * u.intensity / 200;
    const double length = std::hypot(mx, my);
    if (length > R / 2) mx *= R / 2 / length, my *= R / 2 / length;
    return [=](CGPoint p) -> std::optional<CGPoint> {
        const double d2 = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
        if (d2 >= R * R) return std::nullopt;
        const double w = (R * R - d2) / (R * R - d2 + mx * mx + my * my);
        return CGPoint{p.x - w * w * mx, p.y - w * w * my};
    };
}

FxMyParaameter_toMetal record(double eye, double eyeRadius, double jaw, double jawRadius) {
    FxMyParaameter_toMetal r;
    r.xr_face_eye = eye;
    r.xr_face_eye_radius = eyeRadius;
    r.xr_face_jaw = jaw;
    r.xr_face_jaw_radius = jawRadius;
    return r;
}

}  // namespace

TEST(FaceUniforms, EyeUniformFromSeventySixPoints) {
    const auto p = facePoints();
    for (double r : {1.0, 2.0}) {
        const auto u = MetalImageFilter::makeEnlargeEyesUniform(p, record(2.5, r, 0, 1));
        EXPECT_EQ(u.intensity, 2.5f);
        EXPECT_FLOAT_EQ(u.radius.x, float(distance(p[46], p[14]) * r / 2));
        EXPECT_FLOAT_EQ(u.radius.y, float(distance(p[46], p[20]) * r / 2));
        EXPECT_EQ(u.leftEyeCenterPosition, (UniformFloat2{float(p[6].x), float(p[6].y)}));
        EXPECT_EQ(u.rightEyeCenterPosition, (UniformFloat2{float(p[13].x), float(p[13].y)}));
        EXPECT_EQ(u.corePosition, UniformFloat2{});
    }
}

TEST(FaceUniforms, JawUniformTakesTheSideAndNoHalving) {
    const auto p = facePoints();
    for (auto [side, q] : {std::pair{true, p[71]}, std::pair{false, p[63]}}) {
        const auto u = MetalImageFilter::makeSlimFaceUniform(p, side, record(0, 1, 40, 1.5));
        EXPECT_EQ(u.intensity, 40.0f);
        EXPECT_FLOAT_EQ(u.radius.x, float(distance(q, p[30]) * 1.5));
        EXPECT_EQ(u.radius.y, 0.0f);
        EXPECT_EQ(u.leftEyeCenterPosition, (UniformFloat2{float(q.x), float(q.y)}));
        EXPECT_EQ(u.rightEyeCenterPosition, UniformFloat2{});
        EXPECT_EQ(u.corePosition, (UniformFloat2{float(p[30].x), float(p[30].y)}));
    }
}

TEST(FaceUniforms, OtherPointCountsGiveTheFallbackWithTheRecordsIntensity) {
    for (std::size_t n : {0u, 75u, 77u, 152u}) {
        LandmarkPointList points(n, CGPoint{5, 5});
        EnlargeEyesUniform eyes;
        eyes.intensity = -3.0f;
        EnlargeEyesUniform jaw;
        jaw.intensity = 60.0f;
        EXPECT_EQ(MetalImageFilter::makeEnlargeEyesUniform(points, record(-3, 2, 60, 2)), eyes) << n;
        EXPECT_EQ(MetalImageFilter::makeSlimFaceUniform(points, true, record(-3, 2, 60, 2)), jaw) << n;
    }
}

TEST(FaceReshaping, GridHasOneGroupMoreThanTheQuotient) {
    auto device = MTLCreateSystemDefaultDevice();
    EXPECT_EQ(MetalImageFilter::threadgroupsFor(*gradientTexture(device, MTLPixelFormatBGRA8Unorm, 1920, 1080)),
              (MTLSize{121, 68, 1}));
    EXPECT_EQ(MetalImageFilter::threadgroupsFor(*gradientTexture(device, MTLPixelFormatBGRA8Unorm, 16, 16)),
              (MTLSize{2, 2, 1}));
}

TEST_F(FaceReshapingTest, EnlargeEyesMatchesTheReferenceBulge) {
    auto filter = MetalImageFilter::make();
    auto input = gradientTexture(filter->device(), MTLPixelFormatBGRA8Unorm, 401, 263);
    for (double eye : {5.0, -5.0}) {
        const auto rec = record(eye, 1.0, 0, 1);
        auto output = filter->enlargeEyes(input, {facePoints()}, rec);
        ASSERT_TRUE(output);
        expectWarp(*input, *output, eyeWarp(MetalImageFilter::makeEnlargeEyesUniform(facePoints(), rec)));
    }
    // Without a face: intensity 1, radius 100 around the origin.
    auto fallback = filter->enlargeEyes(input, {}, record(5, 1, 0, 1));
    ASSERT_TRUE(fallback);
    expectWarp(*input, *fallback, eyeWarp(EnlargeEyesUniform{}));
}

TEST_F(FaceReshapingTest, PositiveIntensityMagnifiesAndNegativeShrinks) {
    auto filter = MetalImageFilter::make();
    auto input = gradientTexture(filter->device(), MTLPixelFormatRGBA32Float, 300, 300);
    const auto p = facePoints();
    const CGPoint eye = p[6];
    const auto u = MetalImageFilter::makeEnlargeEyesUniform(p, record(4, 1, 0, 1));
    // A pixel on the way from the eye centre: magnifying shows what lies nearer the centre.
    const auto x = std::uint32_t(eye.x + u.radius.x * 0.4), y = std::uint32_t(eye.y);
    const float original = vxRead(input->shaderArgument(), x, y).r;
    const float grown = vxRead(filter->enlargeEyes(input, {p}, record(4, 1, 0, 1))->shaderArgument(), x, y).r;
    const float shrunk = vxRead(filter->enlargeEyes(input, {p}, record(-4, 1, 0, 1))->shaderArgument(), x, y).r;
    EXPECT_LT(grown, original);
    EXPECT_GT(shrunk, original);
}

TEST_F(FaceReshapingTest, SlimFaceMatchesTheReferencePullOnBothSides) {
    auto filter = MetalImageFilter::make();
    auto input = gradientTexture(filter->device(), MTLPixelFormatBGRA8Unorm, 401, 263);
    for (bool side : {true, false}) {
        const auto rec = record(0, 1, 80, 0.8);
        auto output = filter->slimFace(input, {facePoints()}, side, rec);
        ASSERT_TRUE(output);
        expectWarp(*input, *output, jawWarp(MetalImageFilter::makeSlimFaceUniform(facePoints(), side, rec)));
    }
}

// The 8-bit warps work four channels at once; they must store exactly what the one-channel
// float path gives for the same values, rounded as any 8-bit write rounds.
TEST_F(FaceReshapingTest, EightBitWarpsStoreTheFloatWarpRoundedBitForBit) {
    auto filter = MetalImageFilter::make();
    auto bytes = gradientTexture(filter->device(), MTLPixelFormatBGRA8Unorm, 401, 263);
    auto floats = gradientTexture(filter->device(), MTLPixelFormatRGBA32Float, 401, 263);
    for (std::uint32_t y = 0; y < 263; ++y)
        for (std::uint32_t x = 0; x < 401; ++x) vxWrite(floats->shaderArgument(), x, y, vxRead(bytes->shaderArgument(), x, y));
    const auto passes = [&](const std::shared_ptr<MTLTexture>& input) {
        return std::vector<std::shared_ptr<MTLTexture>>{
            filter->enlargeEyes(input, {facePoints()}, record(5, 1, 0, 1)),
            filter->enlargeEyes(input, {facePoints()}, record(-5, 1.5, 0, 1)),
            filter->slimFace(input, {facePoints()}, true, record(0, 1, 80, 0.8)),
            filter->slimFace(input, {facePoints()}, false, record(0, 1, 100, 1.2)),
        };
    };
    const auto fromBytes = passes(bytes), fromFloats = passes(floats);
    for (std::size_t i = 0; i < fromBytes.size(); ++i)
        for (std::uint32_t y = 0; y < 263; ++y)
            for (std::uint32_t x = 0; x < 401; ++x) {
                std::uint8_t rounded[4];
                vxStorePixel(rounded, MTLPixelFormatBGRA8Unorm, vxRead(fromFloats[i]->shaderArgument(), x, y));
                ASSERT_EQ(std::memcmp(rounded, vxPixelAddress(fromBytes[i]->shaderArgument(), x, y), 4), 0)
                    << "pass " << i << " at " << x << "," << y;
            }
}

TEST_F(FaceReshapingTest, PassesWithoutEffectCopyEveryFormatExactly) {
    auto filter = MetalImageFilter::make();
    for (MTLPixelFormat format : {MTLPixelFormatBGRA8Unorm, MTLPixelFormatRGBA16Float, MTLPixelFormatRGBA32Float}) {
        auto input = gradientTexture(filter->device(), format, 53, 37);
        const std::vector<std::shared_ptr<MTLTexture>> outputs = {
            filter->enlargeEyes(input, {facePoints()}, record(0, 1, 0, 1)),
            filter->slimFace(input, {facePoints()}, true, record(0, 1, 0, 1)),
            filter->slimFace(input, {}, false, record(0, 1, 50, 1)),  // fallback: q = core, nothing moves
            filter->drawMarkPoints(input, {}),
        };
        for (const auto& output : outputs) {
            ASSERT_TRUE(output);
            ASSERT_EQ(output->pixelFormat(), format);
            ASSERT_EQ(output->width(), 53u);
            ASSERT_EQ(output->height(), 37u);
            for (std::size_t y = 0; y < 37; ++y) {
                ASSERT_EQ(std::memcmp(output->rowBytes(y), input->rowBytes(y), 53 * input->bytesPerPixel()), 0);
            }
        }
    }
}

TEST_F(FaceReshapingTest, MarkPointsDrawsEveryPointOfEveryFace) {
    auto filter = MetalImageFilter::make();
    auto input = gradientTexture(filter->device(), MTLPixelFormatBGRA8Unorm, 700, 300);
    const std::vector<LandmarkPointList> faces = {facePoints(), facePoints(350)};
    std::shared_ptr<MTLTexture> output;
    EXPECT_EQ(printedBy([&] { output = filter->drawMarkPoints(input, faces); }), "1216 daxiao\n");
    ASSERT_TRUE(output);
    const VXTextureArgument out = output->shaderArgument(), in = input->shaderArgument();
    for (const auto& face : faces) {
        for (const CGPoint& p : face) {
            const std::uint8_t* pixel = vxPixelAddress(out, std::uint32_t(p.x), std::uint32_t(p.y));
            ASSERT_EQ(pixel[0], 0);  // B, G, R, A: opaque green
            ASSERT_EQ(pixel[1], 255);
            ASSERT_EQ(pixel[2], 0);
        }
    }
    EXPECT_EQ(std::memcmp(vxPixelAddress(out, 5, 5), vxPixelAddress(in, 5, 5), 4), 0);  // far from every point
    EXPECT_EQ(printedBy([&] { filter->drawMarkPoints(input, {{}}); }), "");
}

TEST_F(FaceReshapingTest, MissingKernelsGiveNoTexture) {
    NSBundle::registerClassBundle("MetalImageFilter", FINAL_DRAW_ONLY_BUNDLE);
    auto filter = MetalImageFilter::make();
    NSBundle::registerClassBundle("MetalImageFilter", builtPluginBundle());
    ASSERT_TRUE(filter);
    auto input = gradientTexture(filter->device(), MTLPixelFormatBGRA8Unorm, 8, 8);
    // Each pass says on the system log, in one line, which pass gave nothing and why.
    const std::pair<const char*, std::function<std::shared_ptr<MTLTexture>()>> passes[] = {
        {"marker", [&] { return filter->drawMarkPoints(input, {facePoints()}); }},
        {"eyes", [&] { return filter->enlargeEyes(input, {facePoints()}, record(1, 1, 1, 1)); }},
        {"jaw", [&] { return filter->slimFace(input, {facePoints()}, true, record(1, 1, 1, 1)); }},
    };
    for (const auto& [name, pass] : passes) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(pass()) << name;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(std::string("the ") + name), std::string::npos) << log;
        EXPECT_NE(log.find("no such kernel"), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
}

// Each kernel with the passes' grid (which overshoots the texture): only the output's own pixels
// are written, and one worker thread gives the same bytes as many.
TEST_F(FaceReshapingTest, KernelsWriteOnlyTheirOutputAndDoNotDependOnThreads) {
    auto filter = MetalImageFilter::make();
    auto device = filter->device();
    auto input = gradientTexture(device, MTLPixelFormatBGRA8Unorm, 237, 141);
    const auto points = facePoints(-60);
    const auto eyes = MetalImageFilter::makeEnlargeEyesUniform(points, record(4, 1, 0, 1));
    const auto jaw = MetalImageFilter::makeSlimFaceUniform(points, true, record(0, 1, 90, 1));
    std::vector<float> markers;
    for (const CGPoint& p : points) markers.insert(markers.end(), {float(p.x), float(p.y)});
    const std::int64_t count = 76;

    auto run = [&](const char* kernel) {
        auto surface = IOSurface::make({.width = 237, .height = 141, .pixelFormat = kIOSurfacePixelFormat_BGRA});
        std::memset(surface->baseAddress(), 0xC3, surface->allocationSize());
        auto d = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatBGRA8Unorm, 237, 141, false);
        auto output = device->newTextureWithDescriptor(d, surface, 0);
        auto buffer = device->newCommandQueue()->commandBuffer();
        auto encoder = buffer->computeCommandEncoder();
        encoder->setComputePipelineState(
            device->newComputePipelineStateWithFunction(filter->library()->newFunctionWithName(kernel), nullptr));
        encoder->setTexture(input, 0);
        encoder->setTexture(output, 1);
        encoder->setBytes(std::string(kernel) == "pelvor4" ? &jaw : &eyes, sizeof eyes, 0);
        encoder->setBuffer(device->newBufferWithBytes(markers.data(), markers.size() * 4, 0), 0, 2);
        encoder->setBytes(&count, sizeof count, 4);
        encoder->dispatchThreadgroups(MetalImageFilter::threadgroupsFor(*input), {16, 16, 1});
        encoder->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
        for (std::size_t y = 0; y < 141; ++y) {
            for (std::size_t b = 237 * 4; b < surface->bytesPerRow(); ++b) EXPECT_EQ(surface->rowAddress(y)[b], 0xC3);
        }
        return std::vector<std::uint8_t>(surface->baseAddress(), surface->baseAddress() + surface->allocationSize());
    };
    for (const char* kernel : {"pelvor2", "enlargeEyesFragment", "pelvor4"}) {
        std::vector<std::uint8_t> single;
        {
            tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
            single = run(kernel);
        }
        EXPECT_EQ(run(kernel), single) << kernel;
    }
}
