// A Core Image context: renders image recipes into textures, pixel buffers or plain memory.
// Only the rendered rectangle is evaluated, in premultiplied float RGBA, in parallel tiles on
// the shared oneTBB scheduler; values are written without colour management (device RGB). A
// context holds no per-render state, so any number of threads may render through one at once.
#pragma once

#include <cstddef>
#include <memory>

#include "CoreGraphics/CGColorSpace.h"
#include "CoreImage/CIImage.h"
#include "CoreVideo/CVPixelBuffer.h"

class MTLCommandBuffer;
class MTLDevice;
class MTLTexture;

// Pixel layouts of render(…toBitmap…): the surface codes of the matching layouts.
using CIFormat = std::uint32_t;
constexpr CIFormat kCIFormatBGRA8 = kIOSurfacePixelFormat_BGRA;
constexpr CIFormat kCIFormatRGBAh = kIOSurfacePixelFormat_RGhA;
constexpr CIFormat kCIFormatRGBAf = kIOSurfacePixelFormat_RGfA;

class CIContext {
public:
    // contextWithMTLDevice: — nothing without a device.
    static std::shared_ptr<CIContext> contextWithMTLDevice(const std::shared_ptr<MTLDevice>& device);
    // context — a context without a device (renders to memory and pixel buffers).
    static std::shared_ptr<CIContext> context();

    explicit CIContext(std::shared_ptr<MTLDevice> device) : device_(std::move(device)) {}
    const std::shared_ptr<MTLDevice>& device() const { return device_; }

    // render:toMTLTexture:commandBuffer:bounds:colorSpace: — texture pixel (i, j) receives the
    // image's pixel (x0 + i, y0 + j), (x0, y0) being the integral origin of bounds; pixels past
    // bounds or the texture keep their contents. With a command buffer the work runs when the
    // buffer runs; without one it runs now. Nothing happens for an empty image or texture.
    void render(const std::shared_ptr<CIImage>& image, const std::shared_ptr<MTLTexture>& texture,
                const std::shared_ptr<MTLCommandBuffer>& commandBuffer, const CGRect& bounds,
                const CGColorSpaceRef& colorSpace) const;
    // render:toCVPixelBuffer: — buffer pixel (x, y) receives the image's pixel (x, y).
    void render(const std::shared_ptr<CIImage>& image, const CVPixelBufferRef& buffer) const;
    // render:toBitmap:rowBytes:bounds:format:colorSpace: — as the texture render, into memory
    // of integral(bounds)'s size. An unknown format renders nothing.
    void render(const std::shared_ptr<CIImage>& image, void* bitmap, std::size_t rowBytes, const CGRect& bounds,
                CIFormat format, const CGColorSpaceRef& colorSpace) const;

private:
    std::shared_ptr<MTLDevice> device_;
};
