#include "render/MetalDeviceCacheItem.h"

#include <mutex>

#include "Metal/MTLLibrary.h"

std::shared_ptr<MetalDeviceCacheItem> MetalDeviceCacheItem::make(std::shared_ptr<MTLDevice> device,
                                                                 MTLPixelFormat pixelFormat, NSError* error) {
    std::shared_ptr<MetalDeviceCacheItem> item(new MetalDeviceCacheItem());
    item->gpuDevice_ = device;
    for (PoolEntry& entry : item->commandQueueCache_) entry = {device->newCommandQueue(), false};

    auto library = device->newDefaultLibrary();
    MTLRenderPipelineDescriptor descriptor;
    descriptor.label = "MetalBrightness";
    if (library) {
        descriptor.vertexFunction = library->newFunctionWithName("vertexShader");
        descriptor.fragmentFunction = library->newFunctionWithName("fragmentShader");
    }
    descriptor.colorAttachments[0].pixelFormat = pixelFormat;
    item->pixelFormat_ = pixelFormat;

    item->pipelineState_ = device->newRenderPipelineStateWithDescriptor(descriptor, error);
    if (!item->pipelineState_) return nullptr;  // the queues go with the item
    return item;
}

std::shared_ptr<MTLCommandQueue> MetalDeviceCacheItem::checkOutQueue() {
    std::lock_guard<NSLock> guard(commandQueueCacheLock_);
    for (PoolEntry& entry : commandQueueCache_) {
        if (!entry.InUse && entry.CommandQueue) {
            entry.InUse = true;
            return entry.CommandQueue;
        }
    }
    return nullptr;
}

void MetalDeviceCacheItem::checkInQueue(const std::shared_ptr<MTLCommandQueue>& queue) {
    std::lock_guard<NSLock> guard(commandQueueCacheLock_);
    for (PoolEntry& entry : commandQueueCache_) {
        if (entry.CommandQueue && entry.CommandQueue == queue) {
            entry.InUse = false;
            return;
        }
    }
}

bool MetalDeviceCacheItem::containsQueue(const std::shared_ptr<MTLCommandQueue>& queue) {
    std::lock_guard<NSLock> guard(commandQueueCacheLock_);
    for (const PoolEntry& entry : commandQueueCache_) {
        if (entry.CommandQueue && entry.CommandQueue == queue) return true;
    }
    return false;
}
