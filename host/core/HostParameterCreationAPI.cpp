/*
 * Turns each declaration call from the plug-in into a ParameterDefinition and hands it to the
 * shared ParameterStore. The store sets the enclosing group, conforms the default and refuses a
 * taken identifier. The helper declared fills the fields that every kind has. Each add method then
 * sets its kind's own fields (popup entries, slider ranges, button action) before the store sees
 * the definition. All three slider kinds go through addSlider, the only method that checks
 * anything itself. Sub-groups are opened and closed through the store, so parameters declared
 * between the two calls land in that group.
 */
#include "host/core/HostParameterCreationAPI.h"

namespace {
// Fills the fields that every kind shares. The store sets the group from its open groups. Ranges,
// entries and action keep their defaults unless the caller sets them.
ParameterDefinition declared(ParameterKind kind, const std::string& name, FxParameterID parameterID,
                             FxParameterFlags flags, ParameterValue defaultValue) {
    ParameterDefinition d;
    d.parameterID = parameterID;
    d.name = name;
    d.kind = kind;
    d.flags = flags;
    d.defaultValue = std::move(defaultValue);
    return d;
}
}  // namespace

bool HostParameterCreationAPI::addCustomParameterWithName(const std::string& name, FxParameterID parameterID,
                                                          const PlistValue& defaultValue, FxParameterFlags flags) {
    // The custom default is taken as it is: a custom value carries no numbers, so the store's
    // conform has nothing to check.
    return store_->add(
        declared(ParameterKind::Custom, name, parameterID, flags, ParameterValue::customValue(defaultValue)));
}

bool HostParameterCreationAPI::addToggleButtonWithName(const std::string& name, FxParameterID parameterID,
                                                       bool defaultValue, FxParameterFlags flags) {
    // The Bool is stored as 1 or 0, the single number that every numeric getter reads.
    return store_->add(
        declared(ParameterKind::Toggle, name, parameterID, flags, ParameterValue::number(defaultValue ? 1 : 0)));
}

bool HostParameterCreationAPI::addPopupMenuWithName(const std::string& name, FxParameterID parameterID,
                                                    std::uint32_t defaultValue,
                                                    const std::vector<std::string>& menuEntries,
                                                    FxParameterFlags flags) {
    auto d = declared(ParameterKind::Popup, name, parameterID, flags, ParameterValue::number(defaultValue));
    // The entries are set before add so the store can check the default index against them; with
    // no entries, every default is refused.
    d.menuEntries = menuEntries;
    return store_->add(std::move(d));
}

bool HostParameterCreationAPI::addSlider(ParameterKind kind, const std::string& name, FxParameterID parameterID,
                                         double defaultValue, double parameterMin, double parameterMax,
                                         double sliderMin, double sliderMax, double delta, FxParameterFlags flags) {
    // Written as a negation so that NaN bounds, which fail every comparison, are refused too;
    // equal bounds are allowed.
    if (!(parameterMin <= parameterMax)) return false;
    // The default is not clamped here; the store conforms it into minimum..maximum and rounds it
    // for an int slider. The slider range and delta are stored unchecked.
    auto d = declared(kind, name, parameterID, flags, ParameterValue::number(defaultValue));
    d.minimum = parameterMin;
    d.maximum = parameterMax;
    d.sliderMinimum = sliderMin;
    d.sliderMaximum = sliderMax;
    d.delta = delta;
    return store_->add(std::move(d));
}

bool HostParameterCreationAPI::addIntSliderWithName(const std::string& name, FxParameterID parameterID,
                                                    std::int32_t defaultValue, std::int32_t parameterMin,
                                                    std::int32_t parameterMax, std::int32_t sliderMin,
                                                    std::int32_t sliderMax, std::int32_t delta,
                                                    FxParameterFlags flags) {
    // The int32 arguments widen to double without loss.
    return addSlider(ParameterKind::IntSlider, name, parameterID, defaultValue, parameterMin, parameterMax,
                     sliderMin, sliderMax, delta, flags);
}

bool HostParameterCreationAPI::addFloatSliderWithName(const std::string& name, FxParameterID parameterID,
                                                      double defaultValue, double parameterMin, double parameterMax,
                                                      double sliderMin, double sliderMax, double delta,
                                                      FxParameterFlags flags) {
    return addSlider(ParameterKind::FloatSlider, name, parameterID, defaultValue, parameterMin, parameterMax,
                     sliderMin, sliderMax, delta, flags);
}

bool HostParameterCreationAPI::addPercentSliderWithName(const std::string& name, FxParameterID parameterID,
                                                        double defaultValue, double parameterMin,
                                                        double parameterMax, double sliderMin, double sliderMax,
                                                        double delta, FxParameterFlags flags) {
    return addSlider(ParameterKind::PercentSlider, name, parameterID, defaultValue, parameterMin, parameterMax,
                     sliderMin, sliderMax, delta, flags);
}

bool HostParameterCreationAPI::addPointParameterWithName(const std::string& name, FxParameterID parameterID,
                                                         double defaultX, double defaultY, FxParameterFlags flags) {
    return store_->add(
        declared(ParameterKind::Point, name, parameterID, flags, ParameterValue::point(defaultX, defaultY)));
}

bool HostParameterCreationAPI::addColorParameterWithName(const std::string& name, FxParameterID parameterID,
                                                         double defaultRed, double defaultGreen, double defaultBlue,
                                                         FxParameterFlags flags) {
    return store_->add(declared(ParameterKind::Color, name, parameterID, flags,
                                ParameterValue::color(defaultRed, defaultGreen, defaultBlue)));
}

bool HostParameterCreationAPI::addStringParameterWithName(const std::string& name, FxParameterID parameterID,
                                                          const std::string& defaultValue, FxParameterFlags flags) {
    return store_->add(
        declared(ParameterKind::String, name, parameterID, flags, ParameterValue::string(defaultValue)));
}

bool HostParameterCreationAPI::addPushButtonWithName(const std::string& name, FxParameterID parameterID,
                                                     SEL selector, FxParameterFlags flags) {
    // A button has no value, so the store never conforms its empty default.
    auto d = declared(ParameterKind::PushButton, name, parameterID, flags, {});
    d.action = std::move(selector);
    return store_->add(std::move(d));
}

bool HostParameterCreationAPI::startParameterSubGroup(const std::string& name, FxParameterID parameterID,
                                                      FxParameterFlags flags) {
    // The group is itself a stored entry with its own ID, so no later parameter can take that ID.
    return store_->startGroup(name, parameterID, flags);
}

// Closes the innermost open group; NO when no group is open.
bool HostParameterCreationAPI::endParameterSubGroup() { return store_->endGroup(); }
