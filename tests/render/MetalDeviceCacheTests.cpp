#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "RenderTestSupport.h"
#include "render/MetalDeviceCache.h"
#include "render/SurfacePixelFormat.h"

using MetalDeviceCacheTest = RenderTest;

TEST_F(MetalDeviceCacheTest, StartsWithOneItemPerGPUInFormat115InPlatformOrder) {
    MTLSetDevicesForTesting({{"first", 11}, {"second", 22}});
    MetalDeviceCache cache;
    const auto items = cache.deviceCaches();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->gpuDevice()->registryID(), 11u);
    EXPECT_EQ(items[1]->gpuDevice()->registryID(), 22u);
    for (const auto& item : items) {
        EXPECT_EQ(item->pixelFormat(), MTLPixelFormatRGBA16Float);
        EXPECT_EQ(item->pipelineState()->label(), "MetalBrightness");
        EXPECT_EQ(item->pipelineState()->colorPixelFormat(), MTLPixelFormatRGBA16Float);
    }
}

TEST_F(MetalDeviceCacheTest, FiveCheckOutsThenNoneAndCheckInFreesInPoolOrder) {
    MetalDeviceCache cache;
    const std::uint64_t id = MTLCreateSystemDefaultDevice()->registryID();
    std::vector<std::shared_ptr<MTLCommandQueue>> queues;
    for (int i = 0; i < 5; ++i) queues.push_back(cache.checkOutCommandQueue(id, MTLPixelFormatRGBA16Float));
    EXPECT_EQ(std::set(queues.begin(), queues.end()).size(), 5u);
    EXPECT_FALSE(std::set(queues.begin(), queues.end()).count(nullptr));
    EXPECT_FALSE(cache.checkOutCommandQueue(id, MTLPixelFormatRGBA16Float));

    cache.checkInCommandQueue(queues[3]);
    cache.checkInCommandQueue(queues[1]);
    EXPECT_EQ(cache.checkOutCommandQueue(id, MTLPixelFormatRGBA16Float), queues[1]);
    EXPECT_EQ(cache.checkOutCommandQueue(id, MTLPixelFormatRGBA16Float), queues[3]);

    // A queue the cache never handed out, and a second check-in, free nothing more.
    cache.checkInCommandQueue(MTLCreateSystemDefaultDevice()->newCommandQueue());
    cache.checkInCommandQueue(queues[2]);
    cache.checkInCommandQueue(queues[2]);
    EXPECT_EQ(cache.checkOutCommandQueue(id, MTLPixelFormatRGBA16Float), queues[2]);
    EXPECT_FALSE(cache.checkOutCommandQueue(id, MTLPixelFormatRGBA16Float));
}

TEST_F(MetalDeviceCacheTest, NewFormatAddsOneItemWithItsOwnPipelineAndQueues) {
    MetalDeviceCache cache;
    const std::uint64_t id = MTLCreateSystemDefaultDevice()->registryID();
    auto pipeline = cache.findPipelineState(id, MTLPixelFormatBGRA8Unorm);
    ASSERT_TRUE(pipeline);
    EXPECT_EQ(pipeline->colorPixelFormat(), MTLPixelFormatBGRA8Unorm);
    EXPECT_EQ(cache.deviceCaches().size(), 2u);
    EXPECT_EQ(cache.findPipelineState(id, MTLPixelFormatBGRA8Unorm), pipeline);
    auto queue = cache.checkOutCommandQueue(id, MTLPixelFormatBGRA8Unorm);
    EXPECT_EQ(cache.deviceCaches().size(), 2u);
    EXPECT_TRUE(cache.deviceCaches()[1]->containsQueue(queue));
    EXPECT_FALSE(cache.deviceCaches()[0]->containsQueue(queue));
}

TEST_F(MetalDeviceCacheTest, UnknownGPUsGiveNothingAndKnownOnesGetTheirItemOnDemand) {
    MTLSetDevicesForTesting({{"first", 11}});
    MetalDeviceCache cache;
    MTLSetDevicesForTesting({{"first", 11}, {"added later", 33}});
    EXPECT_FALSE(cache.findDevice(33));  // the machine has it, no item has it
    EXPECT_FALSE(cache.findPipelineState(44, MTLPixelFormatRGBA16Float));
    EXPECT_FALSE(cache.checkOutCommandQueue(44, MTLPixelFormatRGBA16Float));
    EXPECT_TRUE(cache.findPipelineState(33, MTLPixelFormatRGBA16Float));
    ASSERT_TRUE(cache.findDevice(33));
    EXPECT_EQ(cache.findDevice(33)->name(), "added later");
}

TEST_F(MetalDeviceCacheTest, MissingShaderLibraryIsLoggedAndSkipsTheGPU) {
    MTLSetDevicesForTesting({{"first", 11}, {"second", 22}});
    NSBundle::setMainBundlePath(emptyBundle());
    std::unique_ptr<MetalDeviceCache> cache;
    const std::string startLog = loggedBy([&] { cache = std::make_unique<MetalDeviceCache>(); });
    EXPECT_EQ(startLog, "Unable to create device cache in Vexilo.\nUnable to create device cache in Vexilo.\n");
    EXPECT_TRUE(cache->deviceCaches().empty());

    std::shared_ptr<MTLRenderPipelineState> pipeline;
    EXPECT_EQ(loggedBy([&] { pipeline = cache->findPipelineState(11, MTLPixelFormatBGRA8Unorm); }),
              "Unable to create a new cache item with the desired pixel format\n");
    EXPECT_FALSE(pipeline);
}

TEST_F(MetalDeviceCacheTest, ItemFailsWithThePipelineError) {
    NSBundle::setMainBundlePath(emptyBundle());
    NSError error;
    EXPECT_FALSE(MetalDeviceCacheItem::make(MTLCreateSystemDefaultDevice(), MTLPixelFormatRGBA16Float, &error));
    EXPECT_EQ(error.domain, MTLLibraryErrorDomain);
    EXPECT_FALSE(error.localizedDescription.empty());
}

TEST_F(MetalDeviceCacheTest, OverlappingRendersNeverShareAQueue) {
    MetalDeviceCache cache;
    const std::uint64_t id = MTLCreateSystemDefaultDevice()->registryID();
    std::mutex heldMutex;
    std::set<MTLCommandQueue*> held;
    std::atomic<bool> shared{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Renders alternate between two formats, so items are also made while others look up.
                const MTLPixelFormat format = (i + t) % 2 ? MTLPixelFormatRGBA16Float : MTLPixelFormatBGRA8Unorm;
                auto queue = cache.checkOutCommandQueue(id, format);
                if (!queue) continue;
                {
                    std::lock_guard<std::mutex> guard(heldMutex);
                    if (!held.insert(queue.get()).second) shared = true;
                }
                {
                    std::lock_guard<std::mutex> guard(heldMutex);
                    held.erase(queue.get());
                }
                cache.checkInCommandQueue(queue);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(shared);
    EXPECT_EQ(cache.deviceCaches().size(), 2u);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(cache.checkOutCommandQueue(id, MTLPixelFormatBGRA8Unorm));
}

TEST_F(MetalDeviceCacheTest, SharedCacheIsMadeOnce) {
    std::vector<MetalDeviceCache*> seen(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) threads.emplace_back([&, t] { seen[t] = &sharedDeviceCache(); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(std::set(seen.begin(), seen.end()).size(), 1u);
}

TEST_F(MetalDeviceCacheTest, SurfacePixelFormatMapsCodesAndLogsUnexpectedOnesInHex) {
    struct Case {
        std::optional<OSType> code;
        MTLPixelFormat format;
        const char* log;
    };
    const Case cases[] = {
        {kIOSurfacePixelFormat_BGRA, MTLPixelFormatBGRA8Unorm, ""},
        {kIOSurfacePixelFormat_RGfA, MTLPixelFormatRGBA32Float, ""},
        {kIOSurfacePixelFormat_RGhA, MTLPixelFormatRGBA16Float,
         "Got an unexpected pixel format in the IOSurface: 0x52476841\n"},
        {std::nullopt, MTLPixelFormatRGBA16Float, "Got an unexpected pixel format in the IOSurface: 0x00000000\n"},
    };
    for (const Case& c : cases) {
        auto surface = c.code ? IOSurface::make({.width = 2, .height = 2, .pixelFormat = *c.code}) : nullptr;
        FxImageTile tile({0, 0, 2, 2}, {0, 0, 2, 2}, surface, 1);
        MTLPixelFormat format = 0;
        EXPECT_EQ(loggedBy([&] { format = surfacePixelFormat(tile); }), c.log);
        EXPECT_EQ(format, c.format);
    }
}
