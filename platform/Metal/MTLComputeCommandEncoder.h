// Records compute dispatches into its command buffer. A dispatch freezes the pipeline and the
// bound arguments at the time of the call. When the buffer runs, each row of threadgroups of
// the grid is one call of the kernel (ShaderABI.h); rows are spread over the shared oneTBB
// scheduler, and the result does not depend on the number of threads.
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSObject.h"
#include "Metal/ArgumentBindings.h"
#include "Metal/MTLTypes.h"

class MTLBuffer;
class MTLCommandBuffer;
class MTLComputePipelineState;
class MTLTexture;

class MTLComputeCommandEncoder : public NSObject {
public:
    explicit MTLComputeCommandEncoder(MTLCommandBuffer* commandBuffer) : commandBuffer_(commandBuffer) {}

    std::string label;
    void setComputePipelineState(std::shared_ptr<MTLComputePipelineState> state);
    void setTexture(std::shared_ptr<MTLTexture> texture, std::size_t index);
    void setBuffer(std::shared_ptr<MTLBuffer> buffer, std::size_t offset, std::size_t index);
    void setBytes(const void* bytes, std::size_t length, std::size_t index);
    // A dispatch without a pipeline state, with a zero-sized threadgroup or one above the
    // pipeline's limit, or after endEncoding is a programming error (std::logic_error).
    void dispatchThreadgroups(MTLSize threadgroupsPerGrid, MTLSize threadsPerThreadgroup);
    void endEncoding();

private:
    void checkOpen(const char* operation) const;

    MTLCommandBuffer* commandBuffer_;  // the buffer outlives its encoders' use
    bool ended_ = false;
    std::shared_ptr<MTLComputePipelineState> pipeline_;
    ArgumentBindings arguments_;
};
