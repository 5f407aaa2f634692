#include "render/MetalDeviceCache.h"

#include <mutex>

#include "Foundation/NSLog.h"

MetalDeviceCache::MetalDeviceCache() {
    for (const auto& device : MTLCopyAllDevices()) {
        if (auto item = MetalDeviceCacheItem::make(device, MTLPixelFormatRGBA16Float, nullptr)) {
            deviceCaches_.push_back(std::move(item));
        } else {
            NSLog("Unable to create device cache in Vexilo.");
        }
    }
}

std::vector<std::shared_ptr<MetalDeviceCacheItem>> MetalDeviceCache::deviceCaches() const {
    std::shared_lock<std::shared_mutex> guard(deviceCachesLock_);
    return deviceCaches_;
}

std::shared_ptr<MTLDevice> MetalDeviceCache::findDevice(std::uint64_t registryID) const {
    std::shared_lock<std::shared_mutex> guard(deviceCachesLock_);
    for (const auto& item : deviceCaches_) {
        if (item->gpuDevice()->registryID() == registryID) return item->gpuDevice();
    }
    return nullptr;
}

std::shared_ptr<MetalDeviceCacheItem> MetalDeviceCache::findItem(std::uint64_t registryID,
                                                                 MTLPixelFormat pixelFormat) const {
    for (const auto& item : deviceCaches_) {
        if (item->gpuDevice()->registryID() == registryID && item->pixelFormat() == pixelFormat) return item;
    }
    return nullptr;
}

std::shared_ptr<MetalDeviceCacheItem> MetalDeviceCache::findOrMakeItem(std::uint64_t registryID,
                                                                       MTLPixelFormat pixelFormat) {
    {
        std::shared_lock<std::shared_mutex> guard(deviceCachesLock_);
        if (auto item = findItem(registryID, pixelFormat)) return item;
    }
    std::shared_ptr<MTLDevice> device;
    for (const auto& candidate : MTLCopyAllDevices()) {
        if (candidate->registryID() == registryID) device = candidate;  // the last match
    }
    if (!device) return nullptr;

    std::unique_lock<std::shared_mutex> guard(deviceCachesLock_);
    if (auto item = findItem(registryID, pixelFormat)) return item;  // made meanwhile by another render
    auto item = MetalDeviceCacheItem::make(device, pixelFormat, nullptr);
    if (!item) {
        NSLog("Unable to create a new cache item with the desired pixel format");
        return nullptr;
    }
    deviceCaches_.push_back(item);
    return item;
}

std::shared_ptr<MTLRenderPipelineState> MetalDeviceCache::findPipelineState(std::uint64_t registryID,
                                                                            MTLPixelFormat pixelFormat) {
    auto item = findOrMakeItem(registryID, pixelFormat);
    return item ? item->pipelineState() : nullptr;
}

std::shared_ptr<MTLCommandQueue> MetalDeviceCache::checkOutCommandQueue(std::uint64_t registryID,
                                                                        MTLPixelFormat pixelFormat) {
    auto item = findOrMakeItem(registryID, pixelFormat);
    return item ? item->checkOutQueue() : nullptr;
}

void MetalDeviceCache::checkInCommandQueue(const std::shared_ptr<MTLCommandQueue>& queue) {
    for (const auto& item : deviceCaches()) {
        if (item->containsQueue(queue)) {
            item->checkInQueue(queue);
            return;
        }
    }
}

MetalDeviceCache& sharedDeviceCache() {
    static MetalDeviceCache* cache = new MetalDeviceCache();  // never freed: lives until the process ends
    return *cache;
}
