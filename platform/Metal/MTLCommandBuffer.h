// A command buffer records the work of its encoders and runs it when it is committed (see
// MTLCommandQueue.h for the order). Encode from one thread at a time; status, waitUntilCompleted
// and the completed handlers may be used from any thread. Work that throws marks the buffer
// MTLCommandBufferStatusError with the reason in error(); the rest of its work is skipped.
// Completed handlers run on the thread that ran the buffer; they must not throw or commit to
// the buffer's queue.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSObject.h"
#include "Metal/MTLRenderPass.h"
#include "Metal/MTLTypes.h"

class MTLCommandQueue;
class MTLComputeCommandEncoder;
class MTLDevice;
class MTLRenderCommandEncoder;

class MTLCommandBuffer : public NSObject {
public:
    explicit MTLCommandBuffer(std::shared_ptr<MTLCommandQueue> queue) : queue_(std::move(queue)) {}

    const std::shared_ptr<MTLCommandQueue>& commandQueue() const { return queue_; }
    const std::shared_ptr<MTLDevice>& device() const;
    std::string label;

    // One encoder at a time: a new encoder or a commit while another is open is a programming
    // error (std::logic_error). Encoders cannot be opened after commit.
    std::shared_ptr<MTLComputeCommandEncoder> computeCommandEncoder();
    std::shared_ptr<MTLRenderCommandEncoder> renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor& descriptor);

    // Reserves the buffer's place in its queue. A second call does nothing.
    void enqueue();
    // Enqueues (when not yet enqueued) and submits; the buffer runs as soon as it is first in line.
    // A second commit is a programming error (std::logic_error).
    void commit();
    void waitUntilCompleted();
    MTLCommandBufferStatus status() const;
    std::optional<NSError> error() const;
    void addCompletedHandler(std::function<void(MTLCommandBuffer&)> handler);

    // For frameworks that encode their own work (Core Image): runs `work` in order with the
    // encoders' work when the buffer runs.
    void encodeWork(std::function<void()> work);

private:
    friend class MTLCommandQueue;
    friend class MTLComputeCommandEncoder;
    friend class MTLRenderCommandEncoder;
    void checkEncodable(const char* operation) const;
    void encoderEnded() { encoderOpen_ = false; }
    bool isCommitted() const;
    void run();  // called by the queue, in order

    std::shared_ptr<MTLCommandQueue> queue_;
    std::vector<std::function<void()>> work_;
    std::vector<std::function<void(MTLCommandBuffer&)>> completedHandlers_;
    bool encoderOpen_ = false;
    mutable std::mutex mutex_;
    std::condition_variable completed_;
    MTLCommandBufferStatus status_ = MTLCommandBufferStatusNotEnqueued;
    std::optional<NSError> error_;
};
