/*
 * Forwards each setter call to the shared ParameterStore through setIf. setIf first matches the
 * parameter's kind against the setter with accessorFits, and only then lets the store conform and
 * write the value. The v5 and v6 classes each hold their own pointer to the store, so both write
 * the same parameters when built on one store.
 */
#include "host/core/HostParameterSettingAPI.h"

namespace {
// Sets value when the parameter's kind is one that `accepts`.
bool setIf(ParameterStore& store, FxParameterID parameterID, ParameterKind wanted,
           const ParameterValue& value, CMTime time) {
    auto kind = store.kind(parameterID);
    // Short-circuits: an unknown ID or a kind mismatch returns NO before setValue, which in turn
    // refuses what conform rejects, such as a popup index outside the entries.
    return kind && accessorFits(wanted, *kind) && store.setValue(parameterID, value, time);
}
}  // namespace

bool HostParameterSettingAPI_v5::setParameterFlags(FxParameterFlags flags, FxParameterID parameterID) {
    // No kind check: flags can be changed on any declared parameter, and the change count is not
    // bumped.
    return store_->setFlags(parameterID, flags);
}

bool HostParameterSettingAPI_v5::setCustomParameterValue(const PlistValue& value, FxParameterID parameterID,
                                                         CMTime time) {
    return setIf(*store_, parameterID, ParameterKind::Custom, ParameterValue::customValue(value), time);
}

bool HostParameterSettingAPI_v5::setIntValue(std::int32_t value, FxParameterID parameterID, CMTime time) {
    // Goes to any single-number kind, and the store conforms it: 250 on a 0..100 slider is stored
    // as 100, and 5 on a toggle as 1.
    return setIf(*store_, parameterID, ParameterKind::FloatSlider, ParameterValue::number(value), time);
}

bool HostParameterSettingAPI_v5::setBoolValue(bool value, FxParameterID parameterID, CMTime time) {
    // Sends 1 or 0, so on a popup with a single entry YES means index 1 and is refused.
    return setIf(*store_, parameterID, ParameterKind::FloatSlider, ParameterValue::number(value ? 1 : 0), time);
}

bool HostParameterSettingAPI_v5::setXValue(double x, double y, FxParameterID parameterID, CMTime time) {
    return setIf(*store_, parameterID, ParameterKind::Point, ParameterValue::point(x, y), time);
}

bool HostParameterSettingAPI_v5::setRedValue(double red, double green, double blue, FxParameterID parameterID,
                                             CMTime time) {
    return setIf(*store_, parameterID, ParameterKind::Color, ParameterValue::color(red, green, blue), time);
}

bool HostParameterSettingAPI_v5::setStringParameterValue(const std::string& value, FxParameterID parameterID) {
    // Strings are not animatable, so the store replaces the constant and the time given here has
    // no effect.
    return setIf(*store_, parameterID, ParameterKind::String, ParameterValue::string(value), kCMTimeZero);
}

bool HostParameterSettingAPI_v6::setFloatValue(double value, FxParameterID parameterID, CMTime time) {
    return setIf(*store_, parameterID, ParameterKind::FloatSlider, ParameterValue::number(value), time);
}
