// Renders a clip through the effect and writes the frames in order: one reading stage, the
// effect's renders on several threads at once, one writing stage. At most `framesInFlight`
// frames are in flight, so memory stays bounded whatever the clip's length.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "host/core/EffectSession.h"
#include "host/core/FrameSource.h"
#include "host/video/VideoWriter.h"

struct RenderOptions {
    // Threads of the pipeline, shared by the stages and the effect's own parallel work.
    int threads = 1;
    // Frames being read, rendered or written at once, some 32 MB each with the effect's tiles.
    // A render already runs on all threads inside: measured, 2 to 4 render a 1080p clip in the
    // same time, 6 slower.
    int framesInFlight = 3;
    const std::atomic<bool>* cancel = nullptr;
    // Called with each frame in order before it is rendered; may wait. NO stops the pipeline as
    // if cancelled.
    std::function<bool(const VideoFrame& frame)> beforeRender;
    std::function<void(std::int64_t framesWritten)> onFrame;
};

// Renders every frame of the clip. NO when cancelled. Throws std::runtime_error when the clip
// cannot be read, the effect fails a frame or the writer fails (VideoError).
bool renderClip(EffectSession& session, FrameSource& clip, VideoWriter& writer, const RenderOptions& options);
