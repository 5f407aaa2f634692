// A video file as the host's frame source: its frames in order, the range from its first frame's
// time over as many frames as it holds, and one frame's length from its frame rate.
#pragma once

#include <filesystem>

#include "host/core/FrameSource.h"
#include "host/video/VideoReader.h"

class VideoClip : public FrameSource {
public:
    // Reads the first frame. Throws VideoError when the file is missing, damaged or holds no
    // video.
    explicit VideoClip(const std::filesystem::path& path);

    CMTimeRange timeRange() const override;
    CMTime frameDuration() const override;
    FrameRead readFrame(VideoFrame* frame, std::string* error) override;

    const VideoInfo& info() const { return reader_.info(); }
    // Frames the clip is expected to hold (for progress).
    std::int64_t expectedFrames() const;

private:
    VideoReader reader_;
    VideoFrame first_;
    bool firstPending_ = false;
};

// Opens the file anew for each pass.
ClipOpener videoClipOpener(const std::filesystem::path& path);
