#include "Metal/MTLRenderCommandEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "Metal/MTLCommandBuffer.h"
#include "Metal/MTLPipelineState.h"
#include "Metal/MTLTexture.h"
#include "Metal/PixelAccess.h"
#include "Metal/Rasterizer.h"

namespace {

// One row of the attachment in the clear colour.
std::vector<std::uint8_t> clearRowOf(const VXTextureArgument& target, MTLClearColor colour) {
    const std::size_t pixelBytes = MTLPixelFormatBytesPerPixel(target.pixelFormat);
    std::vector<std::uint8_t> row(target.width * pixelBytes);
    vxStorePixel(row.data(), target.pixelFormat,
                 {static_cast<float>(colour.red), static_cast<float>(colour.green), static_cast<float>(colour.blue),
                  static_cast<float>(colour.alpha)});
    for (std::size_t filled = pixelBytes; filled < row.size(); filled *= 2) {
        std::memcpy(row.data() + filled, row.data(), std::min(filled, row.size() - filled));
    }
    return row;
}

void clearAttachment(const VXTextureArgument& target, MTLClearColor colour) {
    const std::vector<std::uint8_t> row = clearRowOf(target, colour);
    tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, target.height), [&](const tbb::blocked_range<std::uint32_t>& rows) {
        for (std::uint32_t y = rows.begin(); y != rows.end(); ++y) {
            std::memcpy(target.bytes + y * target.bytesPerRow, row.data(), row.size());
        }
    });
}

// Whether a shader stage may read the attachment's memory (then it must see the clear first).
bool readsMemoryOf(const VXArgumentTable& table, const VXTextureArgument& target) {
    const std::uint8_t* begin = target.bytes;
    const std::uint8_t* end = begin + target.bytesPerRow * target.height;
    return std::any_of(std::begin(table.textures), std::end(table.textures), [&](const VXTextureArgument& t) {
        return t.bytes && t.bytes < end && begin < t.bytes + t.bytesPerRow * t.height;
    });
}

// Pixels whose centres lie inside the viewport, within the attachment.
PixelRect viewportPixels(const MTLViewport& v, const VXTextureArgument& target) {
    auto firstCentre = [](double edge) { return static_cast<std::int64_t>(std::ceil(edge - 0.5)); };
    const double limit = 1e15;
    PixelRect r;
    r.x0 = std::max<std::int64_t>(0, firstCentre(std::clamp(v.originX, -limit, limit)));
    r.y0 = std::max<std::int64_t>(0, firstCentre(std::clamp(v.originY, -limit, limit)));
    r.x1 = std::min<std::int64_t>(target.width, firstCentre(std::clamp(v.originX + v.width, -limit, limit)));
    r.y1 = std::min<std::int64_t>(target.height, firstCentre(std::clamp(v.originY + v.height, -limit, limit)));
    return r;
}

// Clip space to window space; nothing for a vertex with w ≤ 0 (no clipping against the eye).
bool toWindow(const VXVertexOut& out, const MTLViewport& v, WindowVertex* w) {
    const double cw = out.position[3];
    if (!(cw > 0)) return false;
    w->x = v.originX + (out.position[0] / cw + 1.0) * 0.5 * v.width;
    w->y = v.originY + (1.0 - out.position[1] / cw) * 0.5 * v.height;
    std::copy(std::begin(out.varyings), std::end(out.varyings), w->varyings);
    return true;
}

}  // namespace

MTLRenderCommandEncoder::MTLRenderCommandEncoder(MTLCommandBuffer* commandBuffer, MTLRenderPassDescriptor descriptor)
    : commandBuffer_(commandBuffer), descriptor_(std::move(descriptor)) {
    const auto& attachment = descriptor_.colorAttachments[0];
    if (attachment.texture) {
        viewport_ = {0, 0, static_cast<double>(attachment.texture->width()),
                     static_cast<double>(attachment.texture->height()), 0, 1};
    }
    if (attachment.texture && attachment.loadAction == MTLLoadActionClear) pendingClear_ = attachment.clearColor;
}

void MTLRenderCommandEncoder::encodePendingClear() {
    if (!pendingClear_) return;
    auto texture = descriptor_.colorAttachments[0].texture;
    const MTLClearColor colour = *pendingClear_;
    pendingClear_.reset();
    commandBuffer_->work_.push_back([texture, colour] { clearAttachment(texture->shaderArgument(), colour); });
}

void MTLRenderCommandEncoder::checkOpen(const char* operation) const {
    if (ended_) throw std::logic_error(std::string(operation) + ": the encoder has ended");
}

void MTLRenderCommandEncoder::setRenderPipelineState(std::shared_ptr<MTLRenderPipelineState> state) {
    checkOpen("setRenderPipelineState");
    pipeline_ = std::move(state);
}

void MTLRenderCommandEncoder::setViewport(MTLViewport viewport) {
    checkOpen("setViewport");
    viewport_ = viewport;
}

void MTLRenderCommandEncoder::setVertexBytes(const void* bytes, std::size_t length, std::size_t index) {
    checkOpen("setVertexBytes");
    vertexArguments_.setBytes("setVertexBytes", bytes, length, index);
}

void MTLRenderCommandEncoder::setVertexBuffer(std::shared_ptr<MTLBuffer> buffer, std::size_t offset, std::size_t index) {
    checkOpen("setVertexBuffer");
    vertexArguments_.setBuffer("setVertexBuffer", std::move(buffer), offset, index);
}

void MTLRenderCommandEncoder::setVertexTexture(std::shared_ptr<MTLTexture> texture, std::size_t index) {
    checkOpen("setVertexTexture");
    vertexArguments_.setTexture("setVertexTexture", std::move(texture), index);
}

void MTLRenderCommandEncoder::setFragmentBytes(const void* bytes, std::size_t length, std::size_t index) {
    checkOpen("setFragmentBytes");
    fragmentArguments_.setBytes("setFragmentBytes", bytes, length, index);
}

void MTLRenderCommandEncoder::setFragmentBuffer(std::shared_ptr<MTLBuffer> buffer, std::size_t offset,
                                                std::size_t index) {
    checkOpen("setFragmentBuffer");
    fragmentArguments_.setBuffer("setFragmentBuffer", std::move(buffer), offset, index);
}

void MTLRenderCommandEncoder::setFragmentTexture(std::shared_ptr<MTLTexture> texture, std::size_t index) {
    checkOpen("setFragmentTexture");
    fragmentArguments_.setTexture("setFragmentTexture", std::move(texture), index);
}

void MTLRenderCommandEncoder::drawPrimitives(MTLPrimitiveType primitiveType, std::size_t vertexStart,
                                             std::size_t vertexCount) {
    checkOpen("drawPrimitives");
    if (!pipeline_) throw std::logic_error("drawPrimitives: no render pipeline state");
    if (primitiveType != MTLPrimitiveTypeTriangle && primitiveType != MTLPrimitiveTypeTriangleStrip) {
        throw std::logic_error("drawPrimitives: primitive type " + std::to_string(primitiveType) + " is not supported");
    }
    const auto texture = descriptor_.colorAttachments[0].texture;
    if (!texture) throw std::logic_error("drawPrimitives: no colour attachment 0");
    if (texture->pixelFormat() != pipeline_->colorPixelFormat()) {
        throw std::logic_error("drawPrimitives: pipeline format " + std::to_string(pipeline_->colorPixelFormat()) +
                               " differs from the attachment's " + std::to_string(texture->pixelFormat()));
    }
    auto vertexArguments = vertexArguments_.freeze();
    auto fragmentArguments = fragmentArguments_.freeze();
    auto pipeline = pipeline_;
    const MTLViewport viewport = viewport_;
    // The first draw clears what it leaves uncovered, unless a shader reads the attachment.
    const VXTextureArgument attachment = texture->shaderArgument();
    if (readsMemoryOf(vertexArguments->table, attachment) || readsMemoryOf(fragmentArguments->table, attachment)) {
        encodePendingClear();
    }
    const std::optional<MTLClearColor> clear = std::exchange(pendingClear_, std::nullopt);
    commandBuffer_->work_.push_back([=] {
        std::vector<WindowVertex> vertices(vertexCount);
        std::vector<bool> usable(vertexCount);
        for (std::size_t i = 0; i < vertexCount; ++i) {
            VXVertexOut out{};
            pipeline->vertexFunction()(&vertexArguments->table, static_cast<std::uint32_t>(vertexStart + i), &out);
            usable[i] = toWindow(out, viewport, &vertices[i]);
        }
        std::vector<RasterTriangle> triangles;
        const bool strip = primitiveType == MTLPrimitiveTypeTriangleStrip;
        for (std::size_t i = 0; i + 2 < vertexCount; i += strip ? 1 : 3) {
            if (usable[i] && usable[i + 1] && usable[i + 2]) {
                triangles.push_back({{vertices[i], vertices[i + 1], vertices[i + 2]}});
            }
        }
        const VXTextureArgument target = texture->shaderArgument();
        const std::vector<std::uint8_t> clearRow = clear ? clearRowOf(target, *clear) : std::vector<std::uint8_t>{};
        rasterizeTriangles(triangles, viewportPixels(viewport, target), target, pipeline->fragmentFunction(),
                           fragmentArguments->table, clear ? &clearRow : nullptr);
    });
}

void MTLRenderCommandEncoder::endEncoding() {
    checkOpen("endEncoding");
    encodePendingClear();
    ended_ = true;
    commandBuffer_->encoderEnded();
}
