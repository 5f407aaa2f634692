#include "CoreImage/CIImage.h"
#include "CoreImage/engine/PixelFormats.h"
#include "CoreImage/engine/nodes/PixelStoreNode.h"
#include "Metal/MTLTexture.h"

std::shared_ptr<CIImage> CIImage::imageWithMTLTexture(const std::shared_ptr<MTLTexture>& texture, const CIDictionary&) {
    if (!texture) return nullptr;
    const auto store = pixelStoreOf(*texture);
    if (!store) return nullptr;
    return std::make_shared<CIImage>(std::make_shared<PixelStoreNode>("texture", *store, texture));
}
