#include "CoreImage/CIContext.h"

#include "CoreImage/engine/PixelFormats.h"
#include "CoreImage/engine/RenderToStore.h"
#include "Metal/MTLCommandBuffer.h"
#include "Metal/MTLTexture.h"

std::shared_ptr<CIContext> CIContext::contextWithMTLDevice(const std::shared_ptr<MTLDevice>& device) {
    if (!device) return nullptr;
    return std::make_shared<CIContext>(device);
}

std::shared_ptr<CIContext> CIContext::context() { return std::make_shared<CIContext>(nullptr); }

void CIContext::render(const std::shared_ptr<CIImage>& image, const std::shared_ptr<MTLTexture>& texture,
                       const std::shared_ptr<MTLCommandBuffer>& commandBuffer, const CGRect& bounds,
                       const CGColorSpaceRef&) const {
    if (!image || !texture) return;
    const auto store = pixelStoreOf(*texture);
    if (!store) return;
    auto work = [recipe = image->recipe(), texture, store = *store, rect = pixelCover(bounds)] {
        renderToStore(recipe, rect, store);
    };
    if (commandBuffer) commandBuffer->encodeWork(std::move(work));
    else work();
}

void CIContext::render(const std::shared_ptr<CIImage>& image, const CVPixelBufferRef& buffer) const {
    if (!image || !buffer) return;
    const auto store = pixelStoreOf(*buffer->surface());
    if (!store) return;
    renderToStore(image->recipe(), store->bounds(), *store);
}

void CIContext::render(const std::shared_ptr<CIImage>& image, void* bitmap, std::size_t rowBytes, const CGRect& bounds,
                       CIFormat format, const CGColorSpaceRef&) const {
    const auto layout = pixelLayoutOfSurfaceFormat(format);
    if (!image || !bitmap || !layout) return;
    const PixelRect rect = pixelCover(bounds);
    renderToStore(image->recipe(), rect,
                  {static_cast<std::uint8_t*>(bitmap), rowBytes, rect.width(), rect.height(), *layout});
}
