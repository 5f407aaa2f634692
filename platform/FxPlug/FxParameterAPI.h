// The host's parameter interfaces: creation, retrieval and setting. Every call answers whether
// the host did it; getters leave their out-values untouched when they deliver nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CoreMedia/CMTime.h"
#include "Foundation/NSObject.h"
#include "Foundation/PlistValue.h"
#include "FxPlug/FxTypes.h"
#include "FxPlug/PROAPIAccessing.h"

using FxParameterID = std::uint32_t;

class FxParameterCreationAPI_v5 : public virtual FxHostAPI {
public:
    static constexpr Protocol protocol{"FxParameterCreationAPI_v5"};

    virtual bool addCustomParameterWithName(const std::string& name, FxParameterID parameterID,
                                            const PlistValue& defaultValue, FxParameterFlags flags) = 0;
    virtual bool addToggleButtonWithName(const std::string& name, FxParameterID parameterID, bool defaultValue,
                                         FxParameterFlags flags) = 0;
    virtual bool addPopupMenuWithName(const std::string& name, FxParameterID parameterID, std::uint32_t defaultValue,
                                      const std::vector<std::string>& menuEntries, FxParameterFlags flags) = 0;
    virtual bool addIntSliderWithName(const std::string& name, FxParameterID parameterID, std::int32_t defaultValue,
                                      std::int32_t parameterMin, std::int32_t parameterMax, std::int32_t sliderMin,
                                      std::int32_t sliderMax, std::int32_t delta, FxParameterFlags flags) = 0;
    virtual bool addFloatSliderWithName(const std::string& name, FxParameterID parameterID, double defaultValue,
                                        double parameterMin, double parameterMax, double sliderMin, double sliderMax,
                                        double delta, FxParameterFlags flags) = 0;
    virtual bool addPercentSliderWithName(const std::string& name, FxParameterID parameterID, double defaultValue,
                                          double parameterMin, double parameterMax, double sliderMin,
                                          double sliderMax, double delta, FxParameterFlags flags) = 0;
    virtual bool addPointParameterWithName(const std::string& name, FxParameterID parameterID, double defaultX,
                                           double defaultY, FxParameterFlags flags) = 0;
    virtual bool addColorParameterWithName(const std::string& name, FxParameterID parameterID, double defaultRed,
                                           double defaultGreen, double defaultBlue, FxParameterFlags flags) = 0;
    virtual bool addStringParameterWithName(const std::string& name, FxParameterID parameterID,
                                            const std::string& defaultValue, FxParameterFlags flags) = 0;
    virtual bool addPushButtonWithName(const std::string& name, FxParameterID parameterID, SEL selector,
                                       FxParameterFlags flags) = 0;
    virtual bool startParameterSubGroup(const std::string& name, FxParameterID parameterID,
                                        FxParameterFlags flags) = 0;
    virtual bool endParameterSubGroup() = 0;
};

class FxParameterRetrievalAPI_v6 : public virtual FxHostAPI {
public:
    static constexpr Protocol protocol{"FxParameterRetrievalAPI_v6"};

    virtual bool getIntValue(std::int32_t* value, FxParameterID parameterID, CMTime time) = 0;
    virtual bool getBoolValue(bool* value, FxParameterID parameterID, CMTime time) = 0;
    virtual bool getFloatValue(double* value, FxParameterID parameterID, CMTime time) = 0;
    virtual bool getXValue(double* x, double* y, FxParameterID parameterID, CMTime time) = 0;
    virtual bool getRedValue(double* red, double* green, double* blue, FxParameterID parameterID, CMTime time) = 0;
    virtual bool getStringParameterValue(std::string* value, FxParameterID parameterID) = 0;
    virtual bool getCustomParameterValue(PlistValue* value, FxParameterID parameterID, CMTime time) = 0;
    virtual bool getParameterFlags(FxParameterFlags* flags, FxParameterID parameterID) = 0;
};

class FxParameterSettingAPI_v5 : public virtual FxHostAPI {
public:
    static constexpr Protocol protocol{"FxParameterSettingAPI_v5"};

    virtual bool setParameterFlags(FxParameterFlags flags, FxParameterID parameterID) = 0;
    virtual bool setCustomParameterValue(const PlistValue& value, FxParameterID parameterID, CMTime time) = 0;
    virtual bool setIntValue(std::int32_t value, FxParameterID parameterID, CMTime time) = 0;
    virtual bool setBoolValue(bool value, FxParameterID parameterID, CMTime time) = 0;
    virtual bool setXValue(double x, double y, FxParameterID parameterID, CMTime time) = 0;
    virtual bool setRedValue(double red, double green, double blue, FxParameterID parameterID, CMTime time) = 0;
    virtual bool setStringParameterValue(const std::string& value, FxParameterID parameterID) = 0;
};

class FxParameterSettingAPI_v6 : public virtual FxHostAPI {
public:
    static constexpr Protocol protocol{"FxParameterSettingAPI_v6"};

    virtual bool setFloatValue(double value, FxParameterID parameterID, CMTime time) = 0;
};
