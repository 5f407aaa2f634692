// The GPU image filter of one effect instance: the system default device, the shader library
// of the bundle that holds this class, a texture loader and a Core Image context on the device.
// Nothing changes after make(), and the device, library and context may be used from several
// threads, so every operation may run on any thread without a lock; parameter values travel
// with each call, never through the filter.
#pragma once

#include <memory>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "CoreImage/CIContext.h"
#include "CoreImage/CIImage.h"
#include "CoreVideo/CVPixelBuffer.h"
#include "FxPlug/FxImageTile.h"
#include "Metal/MTKTextureLoader.h"
#include "Metal/MTLDevice.h"
#include "Metal/MTLLibrary.h"
#include "Metal/MTLTexture.h"
#include "plugin/FxMyParaameter.h"

class MetalImageFilter {
public:
    // Nothing, silently, without a default device or without a shader library in the bundle.
    static std::shared_ptr<MetalImageFilter> make();

    // The tile's image as a new 32-bit BGRA pixel buffer of its size; nothing when the tile has
    // no texture on the filter's device or Core Image cannot wrap it.
    CVPixelBufferRef pixelBufferFromTile(const FxImageTile& tile) const;
    // The image (from (0, 0), its extent's size with the fractions dropped) as a new BGRA pixel
    // buffer; nothing for an extent that is not finite or too large, or when creation fails
    // (some statuses print a line, see the .cpp).
    CVPixelBufferRef pixelBufferFromImage(const std::shared_ptr<CIImage>& image) const;

    const FxMyParaameter_toMetal& fx_P() const { return fx_P_; }
    const std::shared_ptr<MTLDevice>& device() const { return device_; }
    const std::shared_ptr<MTLLibrary>& library() const { return library_; }
    const std::shared_ptr<MTKTextureLoader>& textureLoader() const { return textureLoader_; }
    const std::shared_ptr<CIContext>& context() const { return context_; }

private:
    MetalImageFilter() = default;

    FxMyParaameter_toMetal fx_P_;  // the defaults; operations take the render's own record
    std::shared_ptr<MTLDevice> device_;
    std::shared_ptr<MTLLibrary> library_;
    std::shared_ptr<MTKTextureLoader> textureLoader_;
    std::shared_ptr<CIContext> context_;
};
