// Where the host's frames come from: a clip read frame by frame in presentation order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CoreMedia/CMTime.h"

// One decoded frame as video decoders give it: 8-bit BGRA, row 0 at the top of the picture.
struct VideoFrame {
    CMTime time = kCMTimeInvalid;
    int width = 0;
    int height = 0;
    std::size_t bytesPerRow = 0;
    std::vector<std::uint8_t> pixels;  // bytesPerRow × height

    std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * bytesPerRow; }
    const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * bytesPerRow; }
};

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
