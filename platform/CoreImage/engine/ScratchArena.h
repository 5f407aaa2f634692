// Scratch memory for evaluating one output tile: bump allocation, all of it released at once by
// reset(). One arena per thread; it is never shared, and reset() keeps the memory for the next
// tile so steady-state rendering does not allocate.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "CoreImage/engine/Tile.h"

class ScratchArena {
public:
    // Uninitialized storage for count objects of a trivial type, 64-byte aligned.
    template <class T> T* allocate(std::size_t count) { return static_cast<T*>(allocateBytes(count * sizeof(T))); }
    MutableTile allocateTile(const PixelRect& rect);
    // A clear view over rect whose rows all point at one zeroed row.
    TileView clearTile(const PixelRect& rect);
    void reset();

    // The arena of the calling thread.
    static ScratchArena& local();

private:
    struct Block {
        std::unique_ptr<std::byte[]> memory;
        std::size_t size = 0;
    };
    void* allocateBytes(std::size_t bytes);

    std::vector<Block> blocks_;
    std::size_t current_ = 0;  // block being filled
    std::size_t used_ = 0;     // bytes used in it
    std::size_t peak_ = 0;     // bytes used since the last reset, over all blocks
    std::vector<float> zeroRow_;
};
