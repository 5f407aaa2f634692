#include "Metal/ArgumentBindings.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "Metal/MTLBuffer.h"
#include "Metal/MTLTexture.h"

namespace {

void checkIndex(const char* operation, std::size_t index, std::size_t limit) {
    if (index >= limit) {
        throw std::out_of_range(std::string(operation) + ": index " + std::to_string(index) + " is not below " +
                                std::to_string(limit));
    }
}

}  // namespace

void ArgumentBindings::setTexture(const char* operation, std::shared_ptr<MTLTexture> texture, std::size_t index) {
    checkIndex(operation, index, textures_.size());
    textures_[index] = std::move(texture);
}

void ArgumentBindings::setBuffer(const char* operation, std::shared_ptr<MTLBuffer> buffer, std::size_t offset,
                                 std::size_t index) {
    checkIndex(operation, index, buffers_.size());
    if (buffer && offset > buffer->length()) throw std::out_of_range(std::string(operation) + ": offset past the buffer");
    buffers_[index] = {std::move(buffer), offset, nullptr};
}

void ArgumentBindings::setBytes(const char* operation, const void* bytes, std::size_t length, std::size_t index) {
    checkIndex(operation, index, buffers_.size());
    auto copy = std::make_shared<std::vector<std::uint8_t>>(length);
    if (length) std::memcpy(copy->data(), bytes, length);
    buffers_[index] = {nullptr, 0, std::move(copy)};
}

std::shared_ptr<const BoundArguments> ArgumentBindings::freeze() const {
    auto frozen = std::make_shared<BoundArguments>();
    for (std::size_t i = 0; i < textures_.size(); ++i) {
        if (!textures_[i]) continue;
        frozen->table.textures[i] = textures_[i]->shaderArgument();
        frozen->keepAlive.push_back(textures_[i]);
    }
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        const BufferBinding& b = buffers_[i];
        if (b.buffer) {
            frozen->table.buffers[i] = {static_cast<std::uint8_t*>(b.buffer->contents()) + b.offset,
                                        b.buffer->length() - b.offset};
            frozen->keepAlive.push_back(b.buffer);
        } else if (b.bytes) {
            frozen->table.buffers[i] = {b.bytes->data(), b.bytes->size()};
            frozen->keepAlive.push_back(b.bytes);
        }
    }
    return frozen;
}
