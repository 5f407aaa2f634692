// Rational media time with the platform's layout (24 bytes: value, timescale, flags, epoch),
// arithmetic, comparison and the dictionary form.
#pragma once

#include <cstdint>
#include <optional>

#include "Foundation/PlistValue.h"

using CMTimeValue = std::int64_t;
using CMTimeScale = std::int32_t;
using CMTimeEpoch = std::int64_t;
using CMTimeFlags = std::uint32_t;

enum : CMTimeFlags {
    kCMTimeFlags_Valid = 1u << 0,
    kCMTimeFlags_HasBeenRounded = 1u << 1,
    kCMTimeFlags_PositiveInfinity = 1u << 2,
    kCMTimeFlags_NegativeInfinity = 1u << 3,
    kCMTimeFlags_Indefinite = 1u << 4,
};

struct CMTime {
    CMTimeValue value = 0;
    CMTimeScale timescale = 0;
    CMTimeFlags flags = 0;
    CMTimeEpoch epoch = 0;
};
static_assert(sizeof(CMTime) == 24, "CMTime must keep the platform's 24-byte layout");

inline constexpr CMTime kCMTimeZero{0, 1, kCMTimeFlags_Valid, 0};
inline constexpr CMTime kCMTimeInvalid{0, 0, 0, 0};
inline constexpr CMTime kCMTimePositiveInfinity{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity, 0};

inline bool CMTIME_IS_VALID(CMTime t) { return (t.flags & kCMTimeFlags_Valid) != 0; }
inline bool CMTIME_IS_NUMERIC(CMTime t) {
    return (t.flags & (kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity | kCMTimeFlags_NegativeInfinity |
                       kCMTimeFlags_Indefinite)) == kCMTimeFlags_Valid;
}

CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale);
CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale);
// Seconds as a double; NaN for invalid or indefinite times, ±infinity for infinities.
double CMTimeGetSeconds(CMTime time);
// Exact where the result fits; an invalid operand gives kCMTimeInvalid.
CMTime CMTimeAdd(CMTime lhs, CMTime rhs);
CMTime CMTimeSubtract(CMTime lhs, CMTime rhs);
CMTime CMTimeMultiply(CMTime time, std::int32_t multiplier);
// -1, 0, 1; invalid times sort before valid ones and equal each other.
std::int32_t CMTimeCompare(CMTime lhs, CMTime rhs);

// Dictionary form: "value", "timescale", "flags", "epoch". A dictionary missing a key, or with a
// key of another kind, converts back to kCMTimeInvalid.
NSDictionary CMTimeCopyAsDictionary(CMTime time);
CMTime CMTimeMakeFromDictionary(const NSDictionary& dictionary);

struct CMTimeRange {
    CMTime start = kCMTimeInvalid;
    CMTime duration = kCMTimeInvalid;
};
CMTimeRange CMTimeRangeMake(CMTime start, CMTime duration);
CMTime CMTimeRangeGetEnd(CMTimeRange range);
