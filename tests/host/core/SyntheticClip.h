// A clip of plain frames for the host's tests: `count` frames of a size, one frame duration
// apart from time zero, optionally failing at one frame.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>

#include "host/core/FrameSource.h"

class SyntheticClip : public FrameSource {
public:
    SyntheticClip(int count, CMTime frameDuration, int width = 8, int height = 4)
        : count_(count), frameDuration_(frameDuration), width_(width), height_(height) {}

    std::optional<int> failAt;  // the frame whose read fails

    CMTimeRange timeRange() const override {
        return CMTimeRangeMake(kCMTimeZero, CMTimeMultiply(frameDuration_, count_));
    }
    CMTime frameDuration() const override { return frameDuration_; }
    FrameRead readFrame(VideoFrame* frame, std::string* error) override {
        if (failAt && next_ == *failAt) {
            *error = "damaged frame";
            return FrameRead::Failed;
        }
        if (next_ >= count_) return FrameRead::End;
        const CMTime time = CMTimeMultiply(frameDuration_, next_);
        frame->timeValue = time.value;
        frame->timeScale = time.timescale;
        frame->resize(width_, height_);
        std::fill(frame->pixels.begin(), frame->pixels.end(), static_cast<std::uint8_t>(next_));
        ++next_;
        return FrameRead::Frame;
    }

    static ClipOpener opener(int count, CMTime frameDuration, std::optional<int> failAt = {}) {
        return [=](std::string*) {
            auto clip = std::make_unique<SyntheticClip>(count, frameDuration);
            clip->failAt = failAt;
            return clip;
        };
    }

private:
    int count_;
    CMTime frameDuration_;
    int width_;
    int height_;
    int next_ = 0;
};
