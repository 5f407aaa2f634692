/*
 * Evaluates and edits a keyframe list kept sorted by time. valueAt finds the bracketing pair with
 * a binary search, then either blends their numbers or holds the earlier value. setKeyframe uses
 * the same search, so the list stays sorted with at most one keyframe per time.
 */
#include "host/core/KeyframeTrack.h"

#include <algorithm>

namespace {
bool before(const Keyframe& k, CMTime t) { return CMTimeCompare(k.time, t) < 0; }
}  // namespace

ParameterValue KeyframeTrack::valueAt(CMTime time) const {
    if (keyframes_.empty()) return constant_;
    // First keyframe at or after time.
    auto next = std::lower_bound(keyframes_.begin(), keyframes_.end(), time, before);
    if (next == keyframes_.begin()) return next->value;
    if (next == keyframes_.end()) return keyframes_.back().value;
    if (CMTimeCompare(next->time, time) == 0) return next->value;
    const Keyframe& prev = *(next - 1);
    if (!linear_) return prev.value;

    const double t0 = CMTimeGetSeconds(prev.time);
    const double t1 = CMTimeGetSeconds(next->time);
    // The fraction of the way from prev to next. With 10 at 0 s and 20 at 2 s, a read at 0.5 s
    // gives f = 0.25 and a value of 12.5; the text and custom fields come from prev.
    const double f = (CMTimeGetSeconds(time) - t0) / (t1 - t0);
    ParameterValue out = prev.value;
    for (std::size_t i = 0; i < out.numbers.size(); ++i)
        out.numbers[i] = prev.value.numbers[i] + f * (next->value.numbers[i] - prev.value.numbers[i]);
    return out;
}

void KeyframeTrack::setKeyframe(CMTime time, ParameterValue value) {
    auto at = std::lower_bound(keyframes_.begin(), keyframes_.end(), time, before);
    // Times equal under CMTimeCompare, such as 1/2 s and 2/4 s, count as the same keyframe, so the
    // existing one is overwritten.
    if (at != keyframes_.end() && CMTimeCompare(at->time, time) == 0)
        at->value = std::move(value);
    else
        keyframes_.insert(at, Keyframe{time, std::move(value)});
}
