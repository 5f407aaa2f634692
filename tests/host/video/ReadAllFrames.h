// Every frame of a clip, read with the reader under test.
#pragma once

#include <filesystem>
#include <vector>

#include "host/video/VideoReader.h"

inline std::vector<VideoFrame> readAll(const std::filesystem::path& path, RowOrder order = RowOrder::TopDown) {
    VideoReader reader(path, {order});
    std::vector<VideoFrame> frames;
    VideoFrame frame;
    while (reader.read(frame)) frames.push_back(frame);
    return frames;
}
