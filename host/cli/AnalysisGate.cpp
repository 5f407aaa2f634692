#include "host/cli/AnalysisGate.h"

void AnalysisGate::storedThrough(CMTime time) {
    {
        std::lock_guard lock(mutex_);
        if (!stored_ || CMTimeCompare(time, *stored_) > 0) stored_ = time;
    }
    changed_.notify_all();
}

void AnalysisGate::finish(bool completed) {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        completed_ = completed;
    }
    changed_.notify_all();
}

bool AnalysisGate::waitFor(CMTime time) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_ || (stored_ && CMTimeCompare(time, *stored_) <= 0); });
    return !ended_ || completed_;
}
