// The value of one parameter at one time. Which field counts depends on the parameter's kind:
// `numbers` for toggles (0 or 1), popups (the entry index), sliders, points (x, y) and colours
// (red, green, blue); `text` for strings; `custom` for custom parameters.
#pragma once

#include <array>
#include <string>

#include "Foundation/PlistValue.h"

struct ParameterValue {
    std::array<double, 3> numbers{};
    std::string text;
    PlistValue custom;

    static ParameterValue number(double v) { return {{v, 0, 0}, {}, {}}; }
    static ParameterValue point(double x, double y) { return {{x, y, 0}, {}, {}}; }
    static ParameterValue color(double r, double g, double b) { return {{r, g, b}, {}, {}}; }
    static ParameterValue string(std::string s) { return {{}, std::move(s), {}}; }
    static ParameterValue customValue(PlistValue v) { return {{}, {}, std::move(v)}; }

    bool operator==(const ParameterValue&) const = default;
};
