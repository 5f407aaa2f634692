// Shared helpers of the Metal stand-in tests.
#pragma once

#include <cstdlib>
#include <string>

#include "Metal/Metal.h"

inline std::shared_ptr<MTLLibrary> testShaderLibrary(const std::shared_ptr<MTLDevice>& device) {
    NSError error;
    auto library = device->newLibraryWithURL(TEST_SHADER_LIBRARY, &error);
    if (!library) throw std::runtime_error(error.localizedDescription);
    return library;
}

inline std::shared_ptr<MTLTexture> makeTexture(const std::shared_ptr<MTLDevice>& device, MTLPixelFormat format,
                                               std::size_t w, std::size_t h) {
    auto d = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(format, w, h, false);
    d.usage = MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite | MTLTextureUsageRenderTarget;
    return device->newTextureWithDescriptor(d);
}

inline std::string pluginBundlePath() {
    const char* build = std::getenv("VEXILO_BUILD_DIR");
    return std::string(build ? build : ".") + "/Vexilo_XPC_Service.xpc";
}
