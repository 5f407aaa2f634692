// A command queue runs its committed command buffers one at a time, in the order in which they
// were enqueued (commit enqueues a buffer that was not). A buffer runs on the thread whose
// commit made it the next ready buffer; its data-parallel work spreads over the shared oneTBB
// scheduler. Safe to use from several threads.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "Foundation/NSObject.h"

class MTLCommandBuffer;
class MTLDevice;

class MTLCommandQueue : public NSObject {
public:
    explicit MTLCommandQueue(std::shared_ptr<MTLDevice> device) : device_(std::move(device)) {}

    const std::shared_ptr<MTLDevice>& device() const { return device_; }
    std::shared_ptr<MTLCommandBuffer> commandBuffer();
    std::string label;

private:
    friend class MTLCommandBuffer;
    void enqueue(std::shared_ptr<MTLCommandBuffer> buffer);
    // Runs the committed buffers at the front of the queue.
    void runReadyBuffers();

    std::shared_ptr<MTLDevice> device_;
    std::mutex mutex_;  // guards pending_ and serialises running
    std::deque<std::shared_ptr<MTLCommandBuffer>> pending_;
};
