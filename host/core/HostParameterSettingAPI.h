// FxParameterSettingAPI_v5 and _v6 over the host's parameter store. Each setter takes only the
// kinds it is made for (the single-number setters take toggles, popups and sliders); sliders
// clamp into their range, a popup index outside the entries is refused. On an animated
// parameter a value lands as a keyframe at the given time, else it replaces the constant value.
#pragma once

#include <memory>

#include "FxPlug/FxParameterAPI.h"
#include "host/core/ParameterStore.h"

class HostParameterSettingAPI_v5 : public FxParameterSettingAPI_v5 {
public:
    explicit HostParameterSettingAPI_v5(std::shared_ptr<ParameterStore> store) : store_(std::move(store)) {}

    bool setParameterFlags(FxParameterFlags flags, FxParameterID parameterID) override;
    bool setCustomParameterValue(const PlistValue& value, FxParameterID parameterID, CMTime time) override;
    bool setIntValue(std::int32_t value, FxParameterID parameterID, CMTime time) override;
    bool setBoolValue(bool value, FxParameterID parameterID, CMTime time) override;
    bool setXValue(double x, double y, FxParameterID parameterID, CMTime time) override;
    bool setRedValue(double red, double green, double blue, FxParameterID parameterID, CMTime time) override;
    bool setStringParameterValue(const std::string& value, FxParameterID parameterID) override;

private:
    std::shared_ptr<ParameterStore> store_;
};

class HostParameterSettingAPI_v6 : public FxParameterSettingAPI_v6 {
public:
    explicit HostParameterSettingAPI_v6(std::shared_ptr<ParameterStore> store) : store_(std::move(store)) {}

    bool setFloatValue(double value, FxParameterID parameterID, CMTime time) override;

private:
    std::shared_ptr<ParameterStore> store_;
};
