#include "Metal/MTLCommandBuffer.h"

#include <exception>
#include <stdexcept>

#include "Metal/MTLCommandQueue.h"
#include "Metal/MTLComputeCommandEncoder.h"
#include "Metal/MTLRenderCommandEncoder.h"

const std::shared_ptr<MTLDevice>& MTLCommandBuffer::device() const { return queue_->device(); }

void MTLCommandBuffer::checkEncodable(const char* operation) const {
    std::lock_guard<std::mutex> guard(mutex_);
    if (status_ >= MTLCommandBufferStatusCommitted) {
        throw std::logic_error(std::string(operation) + ": the command buffer is already committed");
    }
    if (encoderOpen_) throw std::logic_error(std::string(operation) + ": another encoder is still open");
}

std::shared_ptr<MTLComputeCommandEncoder> MTLCommandBuffer::computeCommandEncoder() {
    checkEncodable("computeCommandEncoder");
    encoderOpen_ = true;
    return std::make_shared<MTLComputeCommandEncoder>(this);
}

std::shared_ptr<MTLRenderCommandEncoder> MTLCommandBuffer::renderCommandEncoderWithDescriptor(
    const MTLRenderPassDescriptor& descriptor) {
    checkEncodable("renderCommandEncoderWithDescriptor");
    encoderOpen_ = true;
    return std::make_shared<MTLRenderCommandEncoder>(this, descriptor);
}

void MTLCommandBuffer::encodeWork(std::function<void()> work) {
    checkEncodable("encodeWork");
    work_.push_back(std::move(work));
}

void MTLCommandBuffer::enqueue() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (status_ != MTLCommandBufferStatusNotEnqueued) return;
        status_ = MTLCommandBufferStatusEnqueued;
    }
    queue_->enqueue(std::static_pointer_cast<MTLCommandBuffer>(shared_from_this()));
}

void MTLCommandBuffer::commit() {
    enqueue();
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (encoderOpen_) throw std::logic_error("commit: an encoder is still open");
        if (status_ != MTLCommandBufferStatusEnqueued) throw std::logic_error("commit: already committed");
        status_ = MTLCommandBufferStatusCommitted;
    }
    queue_->runReadyBuffers();
}

bool MTLCommandBuffer::isCommitted() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return status_ == MTLCommandBufferStatusCommitted;
}

void MTLCommandBuffer::run() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        status_ = MTLCommandBufferStatusScheduled;
    }
    std::optional<NSError> failure;
    try {
        for (auto& work : work_) work();
    } catch (const std::exception& e) {
        failure = NSError{"MTLCommandBufferErrorDomain", 1, e.what()};
    }
    work_.clear();
    {
        std::lock_guard<std::mutex> guard(mutex_);
        status_ = failure ? MTLCommandBufferStatusError : MTLCommandBufferStatusCompleted;
        error_ = failure;
    }
    for (auto& handler : completedHandlers_) handler(*this);
    completedHandlers_.clear();
    completed_.notify_all();
}

void MTLCommandBuffer::waitUntilCompleted() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (status_ == MTLCommandBufferStatusNotEnqueued) throw std::logic_error("waitUntilCompleted: never committed");
    completed_.wait(lock, [this] {
        return status_ == MTLCommandBufferStatusCompleted || status_ == MTLCommandBufferStatusError;
    });
}

MTLCommandBufferStatus MTLCommandBuffer::status() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return status_;
}

std::optional<NSError> MTLCommandBuffer::error() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return error_;
}

void MTLCommandBuffer::addCompletedHandler(std::function<void(MTLCommandBuffer&)> handler) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (status_ >= MTLCommandBufferStatusCommitted) throw std::logic_error("addCompletedHandler: already committed");
    completedHandlers_.push_back(std::move(handler));
}
