// Value types of the plug-in API.
#pragma once

#include <cstdint>

// Integer pixel rectangle in the host's image space (y up): left, bottom, right, top.
struct FxRect {
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    bool operator==(const FxRect&) const = default;
};

struct FxPoint2D {
    double x = 0;
    double y = 0;
};

using FxParameterFlags = std::uint32_t;
enum : FxParameterFlags {
    kFxParameterFlag_DEFAULT = 0,
    kFxParameterFlag_NOT_ANIMATABLE = 1u << 0,
    kFxParameterFlag_HIDDEN = 1u << 1,
    kFxParameterFlag_DISABLED = 1u << 2,
    kFxParameterFlag_COLLAPSED = 1u << 4,
    kFxParameterFlag_DONT_SAVE = 1u << 5,
    kFxParameterFlag_CUSTOM_UI = 1u << 6,
};

using FxQuality = std::uint32_t;
enum : FxQuality { kFxQuality_LOW = 0, kFxQuality_MEDIUM = 1, kFxQuality_HIGH = 2 };

// States that FxAnalysisAPI reports for an effect.
using FxAnalysisState = std::int32_t;
enum : FxAnalysisState {
    kFxAnalysisState_AnalysisNotRequested = 0,
    kFxAnalysisState_AnalysisRequested = 1,
    kFxAnalysisState_AnalysisStarted = 2,
    kFxAnalysisState_AnalysisCompleted = 3,
};

using FxAnalysisLocation = std::int32_t;
enum : FxAnalysisLocation { kFxAnalysisLocation_CPU = 0, kFxAnalysisLocation_GPU = 1 };
