// One picture in 8-bit BGRA (B, G, R, A bytes per pixel, rows packed without padding) with its
// presentation time, timeValue / timeScale seconds — the two numbers of a CMTime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// TopDown: row 0 is the top of the picture, as video files store it. BottomUp: row 0 is the
// bottom, as tiles and textures store it.
enum class RowOrder { TopDown, BottomUp };

struct VideoFrame {
    int width = 0;
    int height = 0;
    RowOrder rowOrder = RowOrder::TopDown;
    std::vector<std::uint8_t> pixels;  // height * bytesPerRow()
    std::int64_t timeValue = 0;
    std::int32_t timeScale = 1;

    std::size_t bytesPerRow() const { return static_cast<std::size_t>(width) * 4; }
    // Sizes the buffer for width x height; keeps the allocation when it is large enough.
    void resize(int newWidth, int newHeight) {
        width = newWidth;
        height = newHeight;
        pixels.resize(static_cast<std::size_t>(height) * bytesPerRow());
    }
    // Storage row `index` (its meaning depends on rowOrder).
    std::uint8_t* row(int index) { return pixels.data() + static_cast<std::size_t>(index) * bytesPerRow(); }
    const std::uint8_t* row(int index) const {
        return pixels.data() + static_cast<std::size_t>(index) * bytesPerRow();
    }
    // The BGRA pixel at column x, counting rows from the top of the picture whatever the storage.
    const std::uint8_t* pixelFromTop(int x, int yFromTop) const {
        const int index = rowOrder == RowOrder::TopDown ? yFromTop : height - 1 - yFromTop;
        return row(index) + static_cast<std::size_t>(x) * 4;
    }
    double seconds() const { return static_cast<double>(timeValue) / timeScale; }
};
