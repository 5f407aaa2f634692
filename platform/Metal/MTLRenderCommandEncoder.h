// Records draws into its command buffer. A clear load action is done by the first draw, which
// writes the clear colour wherever it does not cover (or, when a shader of the draw reads the
// attachment, or nothing is drawn, before it); a draw freezes the pipeline, viewport and bound arguments at the time of the call.
// When the buffer runs, triangles are rasterised over the viewport ∩ attachment with pixel
// centres at (x + 0.5, y + 0.5) and a tie rule that gives every pixel on an edge shared by two
// triangles to exactly one of them; rows are spread over the shared oneTBB scheduler.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSObject.h"
#include "Metal/ArgumentBindings.h"
#include "Metal/MTLRenderPass.h"
#include "Metal/MTLTypes.h"

class MTLBuffer;
class MTLCommandBuffer;
class MTLRenderPipelineState;
class MTLTexture;

class MTLRenderCommandEncoder : public NSObject {
public:
    MTLRenderCommandEncoder(MTLCommandBuffer* commandBuffer, MTLRenderPassDescriptor descriptor);

    std::string label;
    void setRenderPipelineState(std::shared_ptr<MTLRenderPipelineState> state);
    // Default: the whole attachment, depth 0 to 1.
    void setViewport(MTLViewport viewport);
    void setVertexBytes(const void* bytes, std::size_t length, std::size_t index);
    void setVertexBuffer(std::shared_ptr<MTLBuffer> buffer, std::size_t offset, std::size_t index);
    void setVertexTexture(std::shared_ptr<MTLTexture> texture, std::size_t index);
    void setFragmentBytes(const void* bytes, std::size_t length, std::size_t index);
    void setFragmentBuffer(std::shared_ptr<MTLBuffer> buffer, std::size_t offset, std::size_t index);
    void setFragmentTexture(std::shared_ptr<MTLTexture> texture, std::size_t index);
    // Triangles and triangle strips are drawn; other primitive types are not supported
    // (std::logic_error), nor is a draw without a pipeline or after endEncoding. A pipeline whose
    // colour format differs from the attachment's is a programming error too.
    void drawPrimitives(MTLPrimitiveType primitiveType, std::size_t vertexStart, std::size_t vertexCount);
    void endEncoding();

private:
    void checkOpen(const char* operation) const;
    void encodePendingClear();

    MTLCommandBuffer* commandBuffer_;
    MTLRenderPassDescriptor descriptor_;
    bool ended_ = false;
    std::optional<MTLClearColor> pendingClear_;
    std::shared_ptr<MTLRenderPipelineState> pipeline_;
    MTLViewport viewport_;
    ArgumentBindings vertexArguments_;
    ArgumentBindings fragmentArguments_;
};
