// The textures, buffers and inline bytes bound to one shader stage of an encoder, by index, and
// the frozen copy that a dispatch or draw takes of them (which keeps the resources alive).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "Metal/ShaderABI.h"

class MTLBuffer;
class MTLTexture;

struct BoundArguments {
    VXArgumentTable table{};
    std::vector<std::shared_ptr<const void>> keepAlive;
};

class ArgumentBindings {
public:
    // Out-of-range indices are programming errors (std::out_of_range naming the operation).
    void setTexture(const char* operation, std::shared_ptr<MTLTexture> texture, std::size_t index);
    void setBuffer(const char* operation, std::shared_ptr<MTLBuffer> buffer, std::size_t offset, std::size_t index);
    void setBytes(const char* operation, const void* bytes, std::size_t length, std::size_t index);

    // A snapshot of the current bindings; later changes do not affect it.
    std::shared_ptr<const BoundArguments> freeze() const;

private:
    struct BufferBinding {
        std::shared_ptr<MTLBuffer> buffer;
        std::size_t offset = 0;
        std::shared_ptr<std::vector<std::uint8_t>> bytes;  // inline bytes, copied when set
    };
    std::array<std::shared_ptr<MTLTexture>, VX_MAX_TEXTURE_ARGUMENTS> textures_{};
    std::array<BufferBinding, VX_MAX_BUFFER_ARGUMENTS> buffers_{};
};
