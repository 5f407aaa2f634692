// The texture loader of MetalKit, reduced to what the image filter uses: the device it loads for.
#pragma once

#include <memory>

#include "Foundation/NSObject.h"
#include "Metal/MTLDevice.h"

class MTKTextureLoader : public NSObject {
public:
    explicit MTKTextureLoader(std::shared_ptr<MTLDevice> device) : device_(std::move(device)) {}
    const std::shared_ptr<MTLDevice>& device() const { return device_; }

private:
    std::shared_ptr<MTLDevice> device_;
};
