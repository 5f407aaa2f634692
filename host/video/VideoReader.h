// Reads a video file's picture stream one frame at a time: any container and codec FFmpeg can
// read, decoded on FFmpeg's frame threads, delivered as BGRA. Memory stays bounded whatever the
// clip's length. Frame times count from the start of the file (the first frame is at or near
// zero) in the video stream's time base, and strictly increase.
//
// Opening decodes the first frame, so a missing, damaged or non-video file fails right there
// with a VideoError naming it. One thread at a time per reader.
#pragma once

#include <filesystem>
#include <memory>

#include "host/video/VideoFrame.h"
#include "host/video/VideoInfo.h"

class VideoReader {
public:
    struct Options {
        RowOrder rowOrder = RowOrder::TopDown;
    };

    explicit VideoReader(const std::filesystem::path& path);
    VideoReader(const std::filesystem::path& path, Options options);
    ~VideoReader();
    VideoReader(VideoReader&&) noexcept;
    VideoReader& operator=(VideoReader&&) noexcept;

    const VideoInfo& info() const;
    // The next frame into `frame` (its buffer is reused), at the file's size; false after the
    // last. Throws VideoError when the file cannot be read on.
    bool read(VideoFrame& frame);

private:
    struct State;
    std::unique_ptr<State> state_;
};
