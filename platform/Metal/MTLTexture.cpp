/*
 * Builds texture descriptors and moves pixels between caller memory and a texture's storage
 * surface. getBytes and replaceRegion each run checkRegion first and then copy row by row: caller
 * row r is at r × the caller's stride, and texture row origin.y + r is at the surface's rowBytes.
 * shaderArgument packs the pixel pointer, size, row stride and format into the view that shaders
 * and PixelAccess use.
 */
#include "Metal/MTLTexture.h"

#include <cstring>
#include <stdexcept>
#include <string>

MTLTextureDescriptor MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormat pixelFormat,
                                                                              std::size_t width, std::size_t height,
                                                                              bool mipmapped) {
    MTLTextureDescriptor d;
    d.pixelFormat = pixelFormat;
    d.width = width;
    d.height = height;
    std::size_t levels = 1;
    // One level per halving of the longer side down to 1: for 100 × 40, side goes 100, 50, 25, 12,
    // 6, 3, 1, giving 7 levels.
    for (std::size_t side = std::max(width, height); mipmapped && side > 1; side /= 2) ++levels;
    d.mipmapLevelCount = levels;
    return d;
}

MTLTexture::MTLTexture(std::shared_ptr<MTLDevice> device, const MTLTextureDescriptor& descriptor,
                       std::shared_ptr<IOSurface> storage, std::shared_ptr<IOSurface> iosurface)
    : device_(std::move(device)), descriptor_(descriptor), storage_(std::move(storage)), iosurface_(std::move(iosurface)) {}

void MTLTexture::checkRegion(const char* operation, MTLRegion region, std::size_t mipmapLevel) const {
    // Subtracting from the extent after checking origin ≤ extent avoids wrap-around in origin +
    // size: for width 8, origin 6 allows size up to 2. Depth 0 or 1 passes.
    const bool inside = region.origin.x <= width() && region.size.width <= width() - region.origin.x &&
                        region.origin.y <= height() && region.size.height <= height() - region.origin.y &&
                        region.origin.z == 0 && region.size.depth <= 1;
    if (mipmapLevel != 0 || !inside) {
        throw std::out_of_range(std::string(operation) + ": region or level outside the texture");
    }
}

void MTLTexture::getBytes(void* pixelBytes, std::size_t rowStride, MTLRegion region, std::size_t mipmapLevel) const {
    checkRegion("getBytes", region, mipmapLevel);
    // Only width × bytesPerPixel bytes per row are copied (10 RGBA16Float pixels give 80); any
    // stride padding in caller memory is left alone.
    const std::size_t length = region.size.width * bytesPerPixel();
    auto* out = static_cast<std::uint8_t*>(pixelBytes);
    for (std::size_t r = 0; r < region.size.height; ++r) {
        std::memcpy(out + r * rowStride, rowBytes(region.origin.y + r) + region.origin.x * bytesPerPixel(), length);
    }
}

void MTLTexture::replaceRegion(MTLRegion region, std::size_t mipmapLevel, const void* pixelBytes, std::size_t rowStride) {
    checkRegion("replaceRegion", region, mipmapLevel);
    const std::size_t length = region.size.width * bytesPerPixel();
    const auto* in = static_cast<const std::uint8_t*>(pixelBytes);
    for (std::size_t r = 0; r < region.size.height; ++r) {
        std::memcpy(rowBytes(region.origin.y + r) + region.origin.x * bytesPerPixel(), in + r * rowStride, length);
    }
}

VXTextureArgument MTLTexture::shaderArgument() const {
    return {contents(), static_cast<std::uint32_t>(width()), static_cast<std::uint32_t>(height()), bytesPerRow(),
            pixelFormat()};
}
