// Lets renders follow an analysis that is still running: a frame may be rendered once the effect
// has stored its results after analysing that frame, or once the pass has ended.
//
// Thread safety: the analysis thread advances the gate, any number of render threads wait on it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

#include "CoreMedia/CMTime.h"

class AnalysisGate {
public:
    // The effect stored its results after analysing the frame at `time`.
    void storedThrough(CMTime time);
    // The pass ended; `completed` is NO when it failed or was cancelled.
    void finish(bool completed);
    // Waits until the frame at `time` may be rendered. NO when the pass ended without completing.
    bool waitFor(CMTime time);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<CMTime> stored_;
    bool ended_ = false;
    bool completed_ = false;
};
