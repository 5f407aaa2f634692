// FxParameterRetrievalAPI_v6 over the host's parameter store. The single-number getters read
// toggles, popups and sliders alike (an integer read rounds to nearest, a Bool read is "not
// zero"); points, colours, strings and custom values need their own getter. A getter that
// answers NO leaves its out-values untouched.
#pragma once

#include <memory>

#include "FxPlug/FxParameterAPI.h"
#include "host/core/ParameterStore.h"

class HostParameterRetrievalAPI : public FxParameterRetrievalAPI_v6 {
public:
    explicit HostParameterRetrievalAPI(std::shared_ptr<ParameterStore> store) : store_(std::move(store)) {}

    bool getIntValue(std::int32_t* value, FxParameterID parameterID, CMTime time) override;
    bool getBoolValue(bool* value, FxParameterID parameterID, CMTime time) override;
    bool getFloatValue(double* value, FxParameterID parameterID, CMTime time) override;
    bool getXValue(double* x, double* y, FxParameterID parameterID, CMTime time) override;
    bool getRedValue(double* red, double* green, double* blue, FxParameterID parameterID, CMTime time) override;
    bool getStringParameterValue(std::string* value, FxParameterID parameterID) override;
    bool getCustomParameterValue(PlistValue* value, FxParameterID parameterID, CMTime time) override;
    bool getParameterFlags(FxParameterFlags* flags, FxParameterID parameterID) override;

private:
    // The value of a parameter that a getter made for `wanted` may read, or nothing.
    std::optional<ParameterValue> read(FxParameterID parameterID, CMTime time, ParameterKind wanted);

    std::shared_ptr<ParameterStore> store_;
};
