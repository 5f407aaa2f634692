// The host's parameter store for one effect instance: the declared parameters in creation order,
// their flags and their values over time.
//
// Thread safety: every member may be called from any thread; readers run in parallel, writers
// one at a time. The store never calls out (push-button actions are called by their caller).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/core/KeyframeTrack.h"
#include "host/core/ParameterDefinition.h"

// One parameter as a whole: its declaration, its constant value and its keyframes.
struct ParameterState {
    ParameterDefinition definition;
    ParameterValue value;  // the value while there are no keyframes
    std::vector<Keyframe> keyframes;
};

class ParameterStore {
public:
    // Declares a parameter inside the group that is open. NO when the identifier is taken, or a
    // value-holding parameter's default does not conform to it.
    bool add(ParameterDefinition definition);
    bool startGroup(const std::string& name, FxParameterID parameterID, FxParameterFlags flags);
    // NO when no group is open.
    bool endGroup();

    std::optional<ParameterDefinition> definition(FxParameterID parameterID) const;
    std::optional<ParameterKind> kind(FxParameterID parameterID) const;
    std::optional<FxParameterFlags> flags(FxParameterID parameterID) const;
    // Every declared parameter, groups included, in creation order.
    std::vector<ParameterDefinition> definitions() const;

    bool setFlags(FxParameterID parameterID, FxParameterFlags flags);

    std::optional<ParameterValue> valueAt(FxParameterID parameterID, CMTime time) const;
    // Sets a value the way a host's setter does: at `time` as a keyframe when the parameter is
    // animated (has keyframes), else as its constant value. The value is conformed to the
    // parameter (sliders clamped); NO for an unknown identifier, a kind without value or an
    // unusable value.
    bool setValue(FxParameterID parameterID, const ParameterValue& value, CMTime time);
    // Adds a keyframe; NO when the parameter is not animatable or the time is not numeric.
    bool setKeyframe(FxParameterID parameterID, CMTime time, const ParameterValue& value);
    bool clearKeyframes(FxParameterID parameterID);
    // How many times the parameter's values or keyframes were changed since it was declared
    // (0 for an unknown identifier); lets a reader see that a value was written again.
    std::uint64_t changeCount(FxParameterID parameterID) const;

    // The action of a push button; nothing for another kind or an unknown identifier.
    std::optional<SEL> action(FxParameterID parameterID) const;

    // The value-holding parameters with their values and keyframes, in creation order.
    std::vector<ParameterState> snapshot() const;
    // Puts back values, keyframes and flags of declared parameters of the same kinds, all or
    // nothing. NO, with the reason in *error, when an identifier is unknown, a kind differs, a
    // value does not conform exactly or a keyframe time is not numeric.
    bool restore(const std::vector<ParameterState>& states, std::string* error);

private:
    struct Entry {
        ParameterDefinition definition;
        KeyframeTrack track;
        std::uint64_t changes = 0;
    };
    Entry* find(FxParameterID parameterID);
    const Entry* find(FxParameterID parameterID) const;

    mutable std::shared_mutex mutex_;
    std::vector<FxParameterID> order_;
    std::unordered_map<FxParameterID, Entry> entries_;
    std::vector<FxParameterID> openGroups_;
};
