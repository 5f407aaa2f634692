// FxParameterCreationAPI_v5 over the host's parameter store: each call declares one parameter
// (NO when its identifier is taken or its default does not fit).
#pragma once

#include <memory>

#include "FxPlug/FxParameterAPI.h"
#include "host/core/ParameterStore.h"

// Each method passes on the store's answer, so NO means nothing was declared.
class HostParameterCreationAPI : public FxParameterCreationAPI_v5 {
public:
    // Keeps a shared reference, so declarations land in the store seen by every other holder of
    // the same pointer.
    explicit HostParameterCreationAPI(std::shared_ptr<ParameterStore> store) : store_(std::move(store)) {}

    bool addCustomParameterWithName(const std::string& name, FxParameterID parameterID,
                                    const PlistValue& defaultValue, FxParameterFlags flags) override;
    bool addToggleButtonWithName(const std::string& name, FxParameterID parameterID, bool defaultValue,
                                 FxParameterFlags flags) override;
    // The default is an index into menuEntries, counted from 0.
    bool addPopupMenuWithName(const std::string& name, FxParameterID parameterID, std::uint32_t defaultValue,
                              const std::vector<std::string>& menuEntries, FxParameterFlags flags) override;
    // All three slider kinds go through addSlider, which takes doubles.
    bool addIntSliderWithName(const std::string& name, FxParameterID parameterID, std::int32_t defaultValue,
                              std::int32_t parameterMin, std::int32_t parameterMax, std::int32_t sliderMin,
                              std::int32_t sliderMax, std::int32_t delta, FxParameterFlags flags) override;
    bool addFloatSliderWithName(const std::string& name, FxParameterID parameterID, double defaultValue,
                                double parameterMin, double parameterMax, double sliderMin, double sliderMax,
                                double delta, FxParameterFlags flags) override;
    bool addPercentSliderWithName(const std::string& name, FxParameterID parameterID, double defaultValue,
                                  double parameterMin, double parameterMax, double sliderMin, double sliderMax,
                                  double delta, FxParameterFlags flags) override;
    bool addPointParameterWithName(const std::string& name, FxParameterID parameterID, double defaultX,
                                   double defaultY, FxParameterFlags flags) override;
    bool addColorParameterWithName(const std::string& name, FxParameterID parameterID, double defaultRed,
                                   double defaultGreen, double defaultBlue, FxParameterFlags flags) override;
    bool addStringParameterWithName(const std::string& name, FxParameterID parameterID,
                                    const std::string& defaultValue, FxParameterFlags flags) override;
    // The selector is kept as the button's action, which the store's action() returns.
    bool addPushButtonWithName(const std::string& name, FxParameterID parameterID, SEL selector,
                               FxParameterFlags flags) override;
    // Opens a sub-group: parameters declared until the matching endParameterSubGroup belong to it,
    // and groups may nest.
    bool startParameterSubGroup(const std::string& name, FxParameterID parameterID,
                                FxParameterFlags flags) override;
    bool endParameterSubGroup() override;

private:
    // Checks parameterMin <= parameterMax and builds the definition that the three slider kinds
    // share.
    bool addSlider(ParameterKind kind, const std::string& name, FxParameterID parameterID, double defaultValue,
                   double parameterMin, double parameterMax, double sliderMin, double sliderMax, double delta,
                   FxParameterFlags flags);

    // Shared with whoever built this object.
    std::shared_ptr<ParameterStore> store_;
};
