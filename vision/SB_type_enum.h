// The detector's target kind: face boxes only, or boxes with landmark points.
#pragma once

#include <cstdint>
#include <optional>

enum class SB_type_enum : std::int64_t {
    face = 0,
    faceLandmarks = 1,
};

// No value for raw values other than 0 and 1.
inline std::optional<SB_type_enum> SB_type_enumFromRawValue(std::int64_t rawValue) {
    if (rawValue == 0) return SB_type_enum::face;
    if (rawValue == 1) return SB_type_enum::faceLandmarks;
    return std::nullopt;
}

inline std::int64_t rawValue(SB_type_enum type) { return static_cast<std::int64_t>(type); }
