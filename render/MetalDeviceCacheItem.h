// One GPU and pixel format of the device cache: the final draw's render pipeline and a pool of
// five command queues. commandQueueCacheLock guards only the pool's in-use flags and is held
// for one scan of the five entries; everything else is set once by make().
#pragma once

#include <array>
#include <memory>

#include "Foundation/NSLock.h"
#include "Foundation/NSObject.h"
#include "Metal/MTLCommandQueue.h"
#include "Metal/MTLDevice.h"
#include "Metal/MTLPipelineState.h"

class MetalDeviceCacheItem : public NSObject {
public:
    // A pool entry ("CommandQueue", "InUse"): the queue is null when the device made none.
    struct PoolEntry {
        std::shared_ptr<MTLCommandQueue> CommandQueue;
        bool InUse = false;
    };
    static constexpr std::size_t kPoolSize = 5;

    // Nothing, with Metal's pipeline error in *error, when the render pipeline cannot be made.
    static std::shared_ptr<MetalDeviceCacheItem> make(std::shared_ptr<MTLDevice> device, MTLPixelFormat pixelFormat,
                                                      NSError* error);

    // The first free entry's queue, now marked in use; nothing when all are in use.
    std::shared_ptr<MTLCommandQueue> checkOutQueue();
    // Frees the entry that holds this very queue; a queue not in the pool changes nothing.
    void checkInQueue(const std::shared_ptr<MTLCommandQueue>& queue);
    bool containsQueue(const std::shared_ptr<MTLCommandQueue>& queue);

    const std::shared_ptr<MTLDevice>& gpuDevice() const { return gpuDevice_; }
    const std::shared_ptr<MTLRenderPipelineState>& pipelineState() const { return pipelineState_; }
    MTLPixelFormat pixelFormat() const { return pixelFormat_; }

private:
    MetalDeviceCacheItem() = default;

    std::shared_ptr<MTLDevice> gpuDevice_;
    std::shared_ptr<MTLRenderPipelineState> pipelineState_;
    MTLPixelFormat pixelFormat_ = MTLPixelFormatInvalid;
    std::array<PoolEntry, kPoolSize> commandQueueCache_;
    NSLock commandQueueCacheLock_;
};
