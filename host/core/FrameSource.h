// Where the host's frames come from: a clip read frame by frame in presentation order, as
// BGRA frames (the video library's VideoFrame, in either row order).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "CoreMedia/CMTime.h"
#include "host/video/VideoFrame.h"

inline CMTime frameTime(const VideoFrame& frame) { return CMTimeMake(frame.timeValue, frame.timeScale); }

enum class FrameRead { Frame, End, Failed };

// A clip open for reading. Used from one thread at a time.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Start and length of the clip, and the length of one frame.
    virtual CMTimeRange timeRange() const = 0;
    virtual CMTime frameDuration() const = 0;
    // The next frame into *frame (its buffer is reused); End after the last one; Failed with
    // the reason in *error when the clip cannot be read on.
    virtual FrameRead readFrame(VideoFrame* frame, std::string* error) = 0;
};

// Opens the clip anew for each pass over it; null, with the reason in *error, when it cannot.
using ClipOpener = std::function<std::unique_ptr<FrameSource>(std::string* error)>;
