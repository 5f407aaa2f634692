#include "Metal/MTLCommandQueue.h"

#include "Metal/MTLCommandBuffer.h"

std::shared_ptr<MTLCommandBuffer> MTLCommandQueue::commandBuffer() {
    return std::make_shared<MTLCommandBuffer>(std::static_pointer_cast<MTLCommandQueue>(shared_from_this()));
}

void MTLCommandQueue::enqueue(std::shared_ptr<MTLCommandBuffer> buffer) {
    std::lock_guard<std::mutex> guard(mutex_);
    pending_.push_back(std::move(buffer));
}

void MTLCommandQueue::runReadyBuffers() {
    std::lock_guard<std::mutex> guard(mutex_);
    while (!pending_.empty() && pending_.front()->isCommitted()) {
        auto buffer = std::move(pending_.front());
        pending_.pop_front();
        buffer->run();
    }
}
