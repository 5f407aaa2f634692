// What the host knows of one declared parameter: identifier, name, kind, current flags, default,
// ranges, popup entries, the action of a push button and the enclosing group.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSObject.h"
#include "FxPlug/FxParameterAPI.h"
#include "FxPlug/FxTypes.h"
#include "host/core/ParameterKind.h"
#include "host/core/ParameterValue.h"

struct ParameterDefinition {
    FxParameterID parameterID = 0;
    std::string name;
    ParameterKind kind = ParameterKind::FloatSlider;
    FxParameterFlags flags = kFxParameterFlag_DEFAULT;
    ParameterValue defaultValue;
    // Sliders: the allowed range, the range of the slider control and the step.
    double minimum = 0;
    double maximum = 0;
    double sliderMinimum = 0;
    double sliderMaximum = 0;
    double delta = 0;
    std::vector<std::string> menuEntries;  // popups
    SEL action;                            // push buttons
    FxParameterID group = 0;               // the enclosing sub-group, 0 at the top level

    bool isHidden() const { return (flags & kFxParameterFlag_HIDDEN) != 0; }
    // Keyframes are possible for every kind with a value except strings, unless the flags say
    // not animatable.
    bool isAnimatable() const;

    // The value as this parameter stores it: slider numbers clamped into the allowed range
    // (integers rounded), toggles made 0 or 1. Nothing for a popup index outside the entries or
    // a number that is not finite.
    std::optional<ParameterValue> conform(const ParameterValue& value) const;
    // Why value is not one this parameter takes as it stands (out of range, not an entry, not
    // a whole number); nothing when it is.
    std::optional<std::string> rejectionReason(const ParameterValue& value) const;
};
