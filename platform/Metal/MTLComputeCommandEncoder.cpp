#include "Metal/MTLComputeCommandEncoder.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "Metal/MTLCommandBuffer.h"
#include "Metal/MTLPipelineState.h"

void MTLComputeCommandEncoder::checkOpen(const char* operation) const {
    if (ended_) throw std::logic_error(std::string(operation) + ": the encoder has ended");
}

void MTLComputeCommandEncoder::setComputePipelineState(std::shared_ptr<MTLComputePipelineState> state) {
    checkOpen("setComputePipelineState");
    pipeline_ = std::move(state);
}

void MTLComputeCommandEncoder::setTexture(std::shared_ptr<MTLTexture> texture, std::size_t index) {
    checkOpen("setTexture");
    arguments_.setTexture("setTexture", std::move(texture), index);
}

void MTLComputeCommandEncoder::setBuffer(std::shared_ptr<MTLBuffer> buffer, std::size_t offset, std::size_t index) {
    checkOpen("setBuffer");
    arguments_.setBuffer("setBuffer", std::move(buffer), offset, index);
}

void MTLComputeCommandEncoder::setBytes(const void* bytes, std::size_t length, std::size_t index) {
    checkOpen("setBytes");
    arguments_.setBytes("setBytes", bytes, length, index);
}

void MTLComputeCommandEncoder::dispatchThreadgroups(MTLSize groups, MTLSize threads) {
    checkOpen("dispatchThreadgroups");
    if (!pipeline_) throw std::logic_error("dispatchThreadgroups: no compute pipeline state");
    const std::size_t perGroup = threads.width * threads.height * threads.depth;
    if (perGroup == 0 || perGroup > pipeline_->maxTotalThreadsPerThreadgroup() || threads.depth != 1) {
        throw std::logic_error("dispatchThreadgroups: threadgroup of " + std::to_string(threads.width) + " x " +
                               std::to_string(threads.height) + " x " + std::to_string(threads.depth) +
                               " threads is not supported");
    }
    if (groups.depth > 1) throw std::logic_error("dispatchThreadgroups: grids are two-dimensional here");
    if (groups.width == 0 || groups.height == 0 || groups.depth == 0) return;
    if (groups.width * threads.width > UINT32_MAX || groups.height * threads.height > UINT32_MAX) {
        throw std::logic_error("dispatchThreadgroups: grid larger than 2^32 threads on a side");
    }

    auto arguments = arguments_.freeze();
    const VXKernelFunction kernel = pipeline_->kernelFunction();
    auto pipeline = pipeline_;
    commandBuffer_->work_.push_back([arguments, kernel, pipeline, groups, threads] {
        // One kernel call per row of threadgroups: whole rows keep memory access sequential
        // (a copy kernel runs at memcpy speed; 16-pixel-wide calls ran ~8x slower).
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, groups.height), [&](const tbb::blocked_range<std::size_t>& rows) {
            for (std::size_t gy = rows.begin(); gy != rows.end(); ++gy) {
                kernel(&arguments->table, {0, static_cast<std::uint32_t>(gy * threads.height),
                                           static_cast<std::uint32_t>(groups.width * threads.width),
                                           static_cast<std::uint32_t>(threads.height)});
            }
        });
    });
}

void MTLComputeCommandEncoder::endEncoding() {
    checkOpen("endEncoding");
    ended_ = true;
    commandBuffer_->encoderEnded();
}
