// One forward analysis pass as a host drives it: desired range, set-up, one analyzeFrame per
// frame of the clip inside that range, clean-up. The effect is called on the calling thread;
// the clip is read one frame ahead on the task scheduler.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "FxPlug/FxPlugProtocols.h"
#include "host/core/FrameSource.h"

struct AnalysisPassOptions {
    // Checked between frames; when set the pass stops and cleans up.
    const std::atomic<bool>* cancel = nullptr;
    // Called after each frame the effect analysed, with the number analysed so far and the
    // frame's time.
    std::function<void(std::int64_t framesAnalysed, CMTime frameTime)> onFrame;
};

struct AnalysisPassResult {
    enum class Status { Completed, Cancelled, Failed };
    Status status = Status::Failed;
    std::int64_t framesAnalysed = 0;
    std::string error;  // why a failed pass failed
};

// The clean-up call is made whenever the set-up succeeded, also when the pass fails or stops.
AnalysisPassResult runAnalysisPass(FxAnalyzer& analyzer, FrameSource& source, const AnalysisPassOptions& options);
