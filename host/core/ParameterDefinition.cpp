/*
 * Applies a definition's kind to incoming values in two ways. conform turns a value into what the
 * parameter stores (clamped, rounded, or 0 or 1) and refuses only what cannot be turned.
 * rejectionReason reports why a value is not already acceptable, without changing it. The store
 * uses conform when values are set, and both when a saved state is restored.
 */
#include "host/core/ParameterDefinition.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSLog.h"

namespace {
// Infinities would also pass this test, so callers check finiteness first.
bool isWhole(double v) { return std::floor(v) == v; }
bool hasRange(ParameterKind kind) {
    return kind == ParameterKind::IntSlider || kind == ParameterKind::FloatSlider ||
           kind == ParameterKind::PercentSlider;
}
}  // namespace

bool ParameterDefinition::isAnimatable() const {
    // Buttons and groups have no value and strings are excluded, so only numeric and custom kinds
    // animate, and only when the not-animatable flag is clear.
    return hasValue(kind) && kind != ParameterKind::String && (flags & kFxParameterFlag_NOT_ANIMATABLE) == 0;
}

std::optional<ParameterValue> ParameterDefinition::conform(const ParameterValue& value) const {
    ParameterValue out = value;
    // Only the first numberCount numbers are checked, so string and custom values pass through
    // unchanged.
    for (int i = 0; i < numberCount(kind); ++i)
        if (!std::isfinite(out.numbers[i])) return std::nullopt;
    switch (kind) {
    case ParameterKind::Toggle:
        // Any non-zero number, 0.3 or -2 alike, becomes 1.
        out.numbers[0] = out.numbers[0] != 0 ? 1 : 0;
        break;
    case ParameterKind::Popup:
        // With 3 entries, 0, 1 and 2 pass, while 2.5, -1 and 3 are refused; an empty menu refuses
        // every index.
        if (!isWhole(out.numbers[0]) || out.numbers[0] < 0 ||
            out.numbers[0] >= static_cast<double>(menuEntries.size()))
            return std::nullopt;
        break;
    case ParameterKind::IntSlider:
        // Rounded before clamping: 4.6 in a 0..4 range rounds to 5, then clamps to 4.
        out.numbers[0] = std::clamp(std::round(out.numbers[0]), minimum, maximum);
        break;
    case ParameterKind::FloatSlider:
    case ParameterKind::PercentSlider:
        out.numbers[0] = std::clamp(out.numbers[0], minimum, maximum);
        break;
    default:
        break;
    }
    return out;
}

std::optional<std::string> ParameterDefinition::rejectionReason(const ParameterValue& value) const {
    for (int i = 0; i < numberCount(kind); ++i)
        if (!std::isfinite(value.numbers[i])) return std::string("not a finite number");
    const double v = value.numbers[0];
    if (kind == ParameterKind::Popup && !conform(value)) {
        // Checked first because size() - 1 on an empty list would wrap round to the largest
        // size_t.
        if (menuEntries.empty()) return std::string("the popup has no entries");
        return stringWithFormat("no entry %g (entries 0 to %zu)", v, menuEntries.size() - 1);
    }
    // 4.6 is reported here, even though conform would round it.
    if (kind == ParameterKind::IntSlider && !isWhole(v)) return stringWithFormat("%g is not a whole number", v);
    // An out-of-range value is reported here rather than clamped.
    if (hasRange(kind) && (v < minimum || v > maximum))
        return stringWithFormat("%g is outside %g..%g", v, minimum, maximum);
    return std::nullopt;
}
