// Render pass descriptors: where a render encoder draws and how the attachment starts.
// Only colour attachment 0 is loaded, cleared and drawn into. Load action DontCare keeps the
// attachment's pixels; the store action is recorded only (the pixels are always stored).
#pragma once

#include <array>
#include <memory>

#include "Metal/MTLTypes.h"

class MTLTexture;

struct MTLRenderPassColorAttachmentDescriptor {
    std::shared_ptr<MTLTexture> texture;
    MTLLoadAction loadAction = MTLLoadActionDontCare;
    MTLStoreAction storeAction = MTLStoreActionStore;
    MTLClearColor clearColor{0, 0, 0, 1};
};

struct MTLRenderPassDescriptor {
    std::array<MTLRenderPassColorAttachmentDescriptor, 8> colorAttachments{};
    static MTLRenderPassDescriptor renderPassDescriptor() { return {}; }
};
