#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "MetalTestSupport.h"

TEST(MTLCommandBuffer, StatusFollowsTheLifeOfTheBuffer) {
    auto queue = MTLCreateSystemDefaultDevice()->newCommandQueue();
    auto buffer = queue->commandBuffer();
    buffer->label = "test_QK Command Buffer";
    EXPECT_EQ(buffer->status(), MTLCommandBufferStatusNotEnqueued);
    buffer->enqueue();
    buffer->enqueue();
    EXPECT_EQ(buffer->status(), MTLCommandBufferStatusEnqueued);
    int handled = 0;
    buffer->addCompletedHandler([&](MTLCommandBuffer& b) { handled += b.status() == MTLCommandBufferStatusCompleted; });
    buffer->commit();
    buffer->waitUntilCompleted();
    EXPECT_EQ(buffer->status(), MTLCommandBufferStatusCompleted);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(buffer->label, "test_QK Command Buffer");
    EXPECT_THROW(buffer->commit(), std::logic_error);
    EXPECT_THROW(queue->commandBuffer()->waitUntilCompleted(), std::logic_error);
}

TEST(MTLCommandBuffer, BuffersRunInEnqueueOrder) {
    auto queue = MTLCreateSystemDefaultDevice()->newCommandQueue();
    std::vector<int> order;
    auto first = queue->commandBuffer();
    auto second = queue->commandBuffer();
    first->encodeWork([&] { order.push_back(1); });
    second->encodeWork([&] { order.push_back(2); });
    first->enqueue();
    second->commit();
    EXPECT_TRUE(order.empty());  // waits for the buffer enqueued before it
    EXPECT_EQ(second->status(), MTLCommandBufferStatusCommitted);
    first->commit();
    second->waitUntilCompleted();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(MTLCommandBuffer, FailingWorkEndsInErrorAndSkipsTheRest) {
    auto queue = MTLCreateSystemDefaultDevice()->newCommandQueue();
    auto buffer = queue->commandBuffer();
    bool ranAfter = false;
    buffer->encodeWork([] { throw std::runtime_error("out of texture memory"); });
    buffer->encodeWork([&] { ranAfter = true; });
    buffer->commit();
    buffer->waitUntilCompleted();
    EXPECT_EQ(buffer->status(), MTLCommandBufferStatusError);
    ASSERT_TRUE(buffer->error());
    EXPECT_EQ(buffer->error()->localizedDescription, "out of texture memory");
    EXPECT_FALSE(ranAfter);
    // The queue goes on with its next buffer.
    auto next = queue->commandBuffer();
    next->commit();
    next->waitUntilCompleted();
    EXPECT_EQ(next->status(), MTLCommandBufferStatusCompleted);
}
