/*
 * Answers the plug-in's getter calls from the shared ParameterStore. Each getter refuses a null
 * out-pointer, then calls read. read looks up the parameter's kind and lets the getter through
 * only when accessorFits matches that kind to the kind the getter is made for. It then asks the
 * store for the value at the given time. Flags are read straight from the store, with no kind
 * check.
 */
#include "host/core/HostParameterRetrievalAPI.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

std::int32_t toInt32(double v) {
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(std::round(v), lo, hi));
}
}  // namespace

std::optional<ParameterValue> HostParameterRetrievalAPI::read(FxParameterID parameterID, CMTime time,
                                                              ParameterKind wanted) {
    auto kind = store_->kind(parameterID);
    // Refused when the ID is unknown or the kinds do not fit, for example getXValue on a colour
    // parameter.
    if (!kind || !accessorFits(wanted, *kind)) return std::nullopt;
    return store_->valueAt(parameterID, time);
}

bool HostParameterRetrievalAPI::getIntValue(std::int32_t* value, FxParameterID parameterID, CMTime time) {
    if (!value) return false;
    // FloatSlider here stands for every single-number kind: accessorFits lets toggles, popups and
    // all sliders through, so a popup at index 2 reads as 2.
    auto v = read(parameterID, time, ParameterKind::FloatSlider);
    if (!v) return false;
    *value = toInt32(v->numbers[0]);
    return true;
}

bool HostParameterRetrievalAPI::getBoolValue(bool* value, FxParameterID parameterID, CMTime time) {
    if (!value) return false;
    auto v = read(parameterID, time, ParameterKind::FloatSlider);
    if (!v) return false;
    *value = v->numbers[0] != 0;
    return true;
}

bool HostParameterRetrievalAPI::getFloatValue(double* value, FxParameterID parameterID, CMTime time) {
    if (!value) return false;
    auto v = read(parameterID, time, ParameterKind::FloatSlider);
    if (!v) return false;
    *value = v->numbers[0];
    return true;
}

bool HostParameterRetrievalAPI::getXValue(double* x, double* y, FxParameterID parameterID, CMTime time) {
    if (!x || !y) return false;
    auto v = read(parameterID, time, ParameterKind::Point);
    if (!v) return false;
    *x = v->numbers[0];
    *y = v->numbers[1];
    return true;
}

bool HostParameterRetrievalAPI::getRedValue(double* red, double* green, double* blue, FxParameterID parameterID,
                                            CMTime time) {
    if (!red || !green || !blue) return false;
    auto v = read(parameterID, time, ParameterKind::Color);
    if (!v) return false;
    *red = v->numbers[0];
    *green = v->numbers[1];
    *blue = v->numbers[2];
    return true;
}

bool HostParameterRetrievalAPI::getStringParameterValue(std::string* value, FxParameterID parameterID) {
    if (!value) return false;
    // Strings are never animatable, so the store keeps no keyframes for them and time zero returns
    // their constant.
    auto v = read(parameterID, kCMTimeZero, ParameterKind::String);
    if (!v) return false;
    *value = std::move(v->text);
    return true;
}

bool HostParameterRetrievalAPI::getCustomParameterValue(PlistValue* value, FxParameterID parameterID, CMTime time) {
    if (!value) return false;
    auto v = read(parameterID, time, ParameterKind::Custom);
    if (!v) return false;
    *value = std::move(v->custom);
    return true;
}

bool HostParameterRetrievalAPI::getParameterFlags(FxParameterFlags* flags, FxParameterID parameterID) {
    if (!flags) return false;
    // Works for any declared ID, groups and buttons included, because no kind check is made.
    auto f = store_->flags(parameterID);
    if (!f) return false;
    *flags = *f;
    return true;
}
