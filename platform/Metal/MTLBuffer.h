// A block of host memory that shaders see as a buffer argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Foundation/NSObject.h"
#include "Metal/MTLTypes.h"

class MTLDevice;

class MTLBuffer : public NSObject {
public:
    MTLBuffer(std::shared_ptr<MTLDevice> device, std::size_t length, MTLResourceOptions options)
        : device_(std::move(device)), bytes_(length), options_(options) {}

    void* contents() { return bytes_.data(); }
    const void* contents() const { return bytes_.data(); }
    std::size_t length() const { return bytes_.size(); }
    MTLResourceOptions resourceOptions() const { return options_; }
    const std::shared_ptr<MTLDevice>& device() const { return device_; }

private:
    std::shared_ptr<MTLDevice> device_;
    std::vector<std::uint8_t> bytes_;
    MTLResourceOptions options_;
};
