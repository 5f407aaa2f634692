// The kinds of parameter a host keeps, and the rules that follow from a kind: how many numbers
// its value has and how its keyframes blend.
#pragma once

#include <optional>
#include <string_view>

enum class ParameterKind {
    Toggle,
    Popup,
    IntSlider,
    FloatSlider,
    PercentSlider,
    Point,
    Color,
    String,
    Custom,
    PushButton,
    Group,
};

// Short names used in project files and listings ("toggle", "popup", "int", "float", "percent",
// "point", "color", "string", "custom", "button", "group").
std::string_view parameterKindName(ParameterKind kind);
std::optional<ParameterKind> parameterKindNamed(std::string_view name);

// Numbers in a value of the kind: 1 for toggles, popups and sliders, 2 for points, 3 for
// colours, 0 for the rest.
int numberCount(ParameterKind kind);
// A toggle, popup or slider: one number that every numeric getter may read.
inline bool holdsSingleNumber(ParameterKind kind) { return numberCount(kind) == 1; }
// Whether a getter or setter made for `wanted` works on a parameter of kind `actual`: the
// single-number kinds stand in for one another, every other kind only for itself.
inline bool accessorFits(ParameterKind wanted, ParameterKind actual) {
    return holdsSingleNumber(wanted) ? holdsSingleNumber(actual) : wanted == actual;
}
// Buttons and groups have no value.
bool hasValue(ParameterKind kind);
// Float and percent sliders, points and colours blend linearly between keyframes; every other
// kind holds the value of the last keyframe.
bool interpolatesLinearly(ParameterKind kind);
