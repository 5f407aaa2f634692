// The process-wide cache of final-draw pipelines and command-queue pools, one item per GPU and
// pixel format. Lookups take the first matching item in list order. The item list is guarded
// by the cache's own reader/writer lock: lookups share it, making an item takes it alone, and
// the pair is looked up again under it so that two renders never add the same pair twice. No
// item lock is taken while the list lock is held.
#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "Foundation/NSObject.h"
#include "render/MetalDeviceCacheItem.h"

class MetalDeviceCache : public NSObject {
public:
    // One item in format 115 for every device of MTLCopyAllDevices(), in that order.
    MetalDeviceCache();

    std::shared_ptr<MTLDevice> findDevice(std::uint64_t registryID) const;
    std::shared_ptr<MTLRenderPipelineState> findPipelineState(std::uint64_t registryID, MTLPixelFormat pixelFormat);
    std::shared_ptr<MTLCommandQueue> checkOutCommandQueue(std::uint64_t registryID, MTLPixelFormat pixelFormat);
    void checkInCommandQueue(const std::shared_ptr<MTLCommandQueue>& queue);

    std::vector<std::shared_ptr<MetalDeviceCacheItem>> deviceCaches() const;

private:
    std::shared_ptr<MetalDeviceCacheItem> findItem(std::uint64_t registryID, MTLPixelFormat pixelFormat) const;
    std::shared_ptr<MetalDeviceCacheItem> findOrMakeItem(std::uint64_t registryID, MTLPixelFormat pixelFormat);

    mutable std::shared_mutex deviceCachesLock_;
    std::vector<std::shared_ptr<MetalDeviceCacheItem>> deviceCaches_;
};

// The one cache of the process, made by the first call (safe from several threads).
MetalDeviceCache& sharedDeviceCache();
