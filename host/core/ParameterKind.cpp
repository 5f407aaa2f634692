/*
 * Maps each ParameterKind to a short name and back through one table. It also derives from a kind
 * how many numbers its value carries, whether it has a value at all and whether its keyframes
 * blend.
 */
#include "host/core/ParameterKind.h"

#include <array>
#include <utility>

namespace {
// One entry per enumerator; a kind left out would be named "unknown", and no name would map back
// to it.
constexpr std::array<std::pair<ParameterKind, std::string_view>, 11> kNames{{
    {ParameterKind::Toggle, "toggle"},
    {ParameterKind::Popup, "popup"},
    {ParameterKind::IntSlider, "int"},
    {ParameterKind::FloatSlider, "float"},
    {ParameterKind::PercentSlider, "percent"},
    {ParameterKind::Point, "point"},
    {ParameterKind::Color, "color"},
    {ParameterKind::String, "string"},
    {ParameterKind::Custom, "custom"},
    {ParameterKind::PushButton, "button"},
    {ParameterKind::Group, "group"},
}};
}  // namespace

std::string_view parameterKindName(ParameterKind kind) {
    for (const auto& [k, name] : kNames)
        if (k == kind) return name;
    return "unknown";
}

std::optional<ParameterKind> parameterKindNamed(std::string_view name) {
    // Exact, case-sensitive match, so "Float" or "slider" gives nothing.
    for (const auto& [k, n] : kNames)
        if (n == name) return k;
    return std::nullopt;
}

int numberCount(ParameterKind kind) {
    switch (kind) {
    case ParameterKind::Toggle:
    case ParameterKind::Popup:
    case ParameterKind::IntSlider:
    case ParameterKind::FloatSlider:
    case ParameterKind::PercentSlider:
        return 1;
    case ParameterKind::Point:
        return 2;
    case ParameterKind::Color:
        return 3;
    default:
        // Strings, custom values, buttons and groups carry no numbers.
        return 0;
    }
}

bool hasValue(ParameterKind kind) { return kind != ParameterKind::PushButton && kind != ParameterKind::Group; }

// Toggles, popups and int sliders are left out, so between keyframes they hold the earlier value.
bool interpolatesLinearly(ParameterKind kind) {
    return kind == ParameterKind::FloatSlider || kind == ParameterKind::PercentSlider ||
           kind == ParameterKind::Point || kind == ParameterKind::Color;
}
