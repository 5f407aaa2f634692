// Render and compute pipeline states: the shader functions of a draw or a dispatch, checked
// once when the state is made (MTLDevice). Immutable; usable from any thread.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "Foundation/NSObject.h"
#include "Metal/MTLLibrary.h"
#include "Metal/MTLTypes.h"

struct MTLRenderPipelineColorAttachmentDescriptor {
    MTLPixelFormat pixelFormat = MTLPixelFormatInvalid;
};

struct MTLRenderPipelineDescriptor {
    std::string label;
    std::shared_ptr<MTLFunction> vertexFunction;
    std::shared_ptr<MTLFunction> fragmentFunction;
    std::array<MTLRenderPipelineColorAttachmentDescriptor, 8> colorAttachments{};
};

class MTLRenderPipelineState : public NSObject {
public:
    MTLRenderPipelineState(std::shared_ptr<MTLDevice> device, MTLRenderPipelineDescriptor descriptor)
        : device_(std::move(device)), descriptor_(std::move(descriptor)) {}

    const std::string& label() const { return descriptor_.label; }
    const std::shared_ptr<MTLDevice>& device() const { return device_; }
    MTLPixelFormat colorPixelFormat() const { return descriptor_.colorAttachments[0].pixelFormat; }
    VXVertexFunction vertexFunction() const { return descriptor_.vertexFunction->shaderFunction().entry.vertex; }
    // Its fragmentOutput says which entry to call.
    const VXShaderFunction& fragmentFunction() const { return descriptor_.fragmentFunction->shaderFunction(); }

private:
    std::shared_ptr<MTLDevice> device_;
    MTLRenderPipelineDescriptor descriptor_;
};

class MTLComputePipelineState : public NSObject {
public:
    MTLComputePipelineState(std::shared_ptr<MTLDevice> device, std::shared_ptr<MTLFunction> function)
        : device_(std::move(device)), function_(std::move(function)) {}

    const std::shared_ptr<MTLDevice>& device() const { return device_; }
    std::size_t maxTotalThreadsPerThreadgroup() const { return 1024; }
    VXKernelFunction kernelFunction() const { return function_->shaderFunction().entry.kernel; }

private:
    std::shared_ptr<MTLDevice> device_;
    std::shared_ptr<MTLFunction> function_;
};
