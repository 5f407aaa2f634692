// The values of one parameter over time: a constant value while there are no keyframes, else
// keyframes sorted by time. Before the first keyframe the first value holds, after the last the
// last; in between numbers blend linearly or the earlier keyframe holds.
// Not synchronised: the parameter store guards it.
#pragma once

#include <vector>

#include "CoreMedia/CMTime.h"
#include "host/core/ParameterValue.h"

struct Keyframe {
    CMTime time;
    ParameterValue value;
    bool operator==(const Keyframe& other) const {
        return CMTimeCompare(time, other.time) == 0 && value == other.value;
    }
};

class KeyframeTrack {
public:
    KeyframeTrack(ParameterValue initial, bool linear) : constant_(std::move(initial)), linear_(linear) {}

    ParameterValue valueAt(CMTime time) const;
    bool hasKeyframes() const { return !keyframes_.empty(); }
    const std::vector<Keyframe>& keyframes() const { return keyframes_; }
    const ParameterValue& constantValue() const { return constant_; }

    void setConstant(ParameterValue value) { constant_ = std::move(value); }
    // Adds a keyframe, replacing one at the same time.
    void setKeyframe(CMTime time, ParameterValue value);
    void clearKeyframes() { keyframes_.clear(); }

private:
    ParameterValue constant_;
    std::vector<Keyframe> keyframes_;
    bool linear_;
};
