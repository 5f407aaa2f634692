#include "render/ImageFilter/MetalImageFilter.h"

#include <cmath>

#include "Foundation/NSBundle.h"

std::shared_ptr<MetalImageFilter> MetalImageFilter::make() {
    std::shared_ptr<MetalImageFilter> filter(new MetalImageFilter());
    filter->device_ = MTLCreateSystemDefaultDevice();
    if (!filter->device_) return nullptr;
    NSError error;  // dropped without a message
    filter->library_ = filter->device_->newDefaultLibraryWithBundle(NSBundle::bundleForClass("MetalImageFilter"), &error);
    if (!filter->library_) return nullptr;
    filter->textureLoader_ = std::make_shared<MTKTextureLoader>(filter->device_);
    filter->context_ = CIContext::contextWithMTLDevice(filter->device_);
    return filter;
}
