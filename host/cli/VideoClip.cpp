#include "host/cli/VideoClip.h"

#include <algorithm>
#include <cmath>

#include "host/video/VideoError.h"

VideoClip::VideoClip(const std::filesystem::path& path) : reader_(path) {
    firstPending_ = reader_.read(first_);
    if (!firstPending_) throw VideoError(path, "the video has no frames");
}

CMTime VideoClip::frameDuration() const {
    const Rational rate = reader_.info().frameRate;
    if (rate.num <= 0 || rate.den <= 0) return CMTimeMake(1, 30);
    return CMTimeMake(rate.den, rate.num);
}

std::int64_t VideoClip::expectedFrames() const {
    const VideoInfo& info = reader_.info();
    const double byDuration = std::ceil(info.durationSeconds * info.frameRate.value() - 1e-6);
    return std::max<std::int64_t>({info.expectedFrameCount, static_cast<std::int64_t>(std::max(0.0, byDuration)), 1});
}

CMTimeRange VideoClip::timeRange() const {
    // Every frame the file holds lies inside: the container's count or its duration, the larger.
    const CMTime one = frameDuration();
    return CMTimeRangeMake(frameTime(first_), CMTimeMake(one.value * expectedFrames(), one.timescale));
}

FrameRead VideoClip::readFrame(VideoFrame* frame, std::string* error) {
    if (firstPending_) {
        std::swap(*frame, first_);
        firstPending_ = false;
        return FrameRead::Frame;
    }
    try {
        return reader_.read(*frame) ? FrameRead::Frame : FrameRead::End;
    } catch (const VideoError& e) {
        *error = e.what();
        return FrameRead::Failed;
    }
}

ClipOpener videoClipOpener(const std::filesystem::path& path) {
    return [path](std::string* error) -> std::unique_ptr<FrameSource> {
        try {
            return std::make_unique<VideoClip>(path);
        } catch (const VideoError& e) {
            *error = e.what();
            return nullptr;
        }
    };
}
