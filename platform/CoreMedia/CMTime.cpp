#include "CoreMedia/CMTime.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

__extension__ typedef __int128 int128;

namespace {

bool isInfinite(CMTime t) {
    return (t.flags & (kCMTimeFlags_PositiveInfinity | kCMTimeFlags_NegativeInfinity)) != 0;
}

// lhs + sign * rhs on a common timescale, exact in 128-bit and rescaled when it would overflow.
CMTime combine(CMTime lhs, CMTime rhs, int sign) {
    if (!CMTIME_IS_VALID(lhs) || !CMTIME_IS_VALID(rhs)) return kCMTimeInvalid;
    if ((lhs.flags | rhs.flags) & kCMTimeFlags_Indefinite) return {0, 0, kCMTimeFlags_Valid | kCMTimeFlags_Indefinite, 0};
    if (isInfinite(lhs) || isInfinite(rhs)) {
        return isInfinite(lhs) ? lhs : CMTime{0, 0, kCMTimeFlags_Valid | (sign > 0 ? rhs.flags : (rhs.flags ^ (kCMTimeFlags_PositiveInfinity | kCMTimeFlags_NegativeInfinity))), 0};
    }
    if (lhs.timescale <= 0 || rhs.timescale <= 0) return kCMTimeInvalid;
    const std::int64_t scale = std::lcm<std::int64_t, std::int64_t>(lhs.timescale, rhs.timescale);
    const int128 a = static_cast<int128>(lhs.value) * (scale / lhs.timescale);
    const int128 b = static_cast<int128>(rhs.value) * (scale / rhs.timescale);
    const int128 sum = sign > 0 ? a + b : a - b;
    if (scale <= std::numeric_limits<CMTimeScale>::max() && sum >= std::numeric_limits<CMTimeValue>::min() &&
        sum <= std::numeric_limits<CMTimeValue>::max()) {
        return {static_cast<CMTimeValue>(sum), static_cast<CMTimeScale>(scale), kCMTimeFlags_Valid, lhs.epoch};
    }
    const double seconds = static_cast<double>(sum) / static_cast<double>(scale);
    CMTime rounded = CMTimeMakeWithSeconds(seconds, std::max(lhs.timescale, rhs.timescale));
    rounded.flags |= kCMTimeFlags_HasBeenRounded;
    return rounded;
}

}  // namespace

CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale) {
    if (timescale <= 0) return kCMTimeInvalid;
    return {value, timescale, kCMTimeFlags_Valid, 0};
}

CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale) {
    if (std::isnan(seconds) || preferredTimescale <= 0) return kCMTimeInvalid;
    if (std::isinf(seconds))
        return {0, 0, kCMTimeFlags_Valid | (seconds > 0 ? kCMTimeFlags_PositiveInfinity : kCMTimeFlags_NegativeInfinity), 0};
    const double v = std::round(seconds * preferredTimescale);
    if (std::fabs(v) >= 9.2e18) return kCMTimeInvalid;
    return {static_cast<CMTimeValue>(v), preferredTimescale, kCMTimeFlags_Valid, 0};
}

double CMTimeGetSeconds(CMTime t) {
    if (!CMTIME_IS_VALID(t) || (t.flags & kCMTimeFlags_Indefinite)) return std::numeric_limits<double>::quiet_NaN();
    if (t.flags & kCMTimeFlags_PositiveInfinity) return std::numeric_limits<double>::infinity();
    if (t.flags & kCMTimeFlags_NegativeInfinity) return -std::numeric_limits<double>::infinity();
    if (t.timescale == 0) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(t.value) / static_cast<double>(t.timescale);
}

CMTime CMTimeAdd(CMTime lhs, CMTime rhs) { return combine(lhs, rhs, +1); }
CMTime CMTimeSubtract(CMTime lhs, CMTime rhs) { return combine(lhs, rhs, -1); }

CMTime CMTimeMultiply(CMTime time, std::int32_t multiplier) {
    if (!CMTIME_IS_NUMERIC(time)) return time;
    const int128 v = static_cast<int128>(time.value) * multiplier;
    if (v < std::numeric_limits<CMTimeValue>::min() || v > std::numeric_limits<CMTimeValue>::max())
        return CMTimeMakeWithSeconds(CMTimeGetSeconds(time) * multiplier, time.timescale);
    return {static_cast<CMTimeValue>(v), time.timescale, time.flags, time.epoch};
}

std::int32_t CMTimeCompare(CMTime lhs, CMTime rhs) {
    const bool lv = CMTIME_IS_VALID(lhs), rv = CMTIME_IS_VALID(rhs);
    if (!lv || !rv) return lv == rv ? 0 : (lv ? 1 : -1);
    auto rank = [](CMTime t) {
        if (t.flags & kCMTimeFlags_NegativeInfinity) return 0;
        if (t.flags & kCMTimeFlags_PositiveInfinity) return 2;
        if (t.flags & kCMTimeFlags_Indefinite) return 3;
        return 1;
    };
    const int lr = rank(lhs), rr = rank(rhs);
    if (lr != rr || lr != 1) return lr < rr ? -1 : (lr > rr ? 1 : 0);
    if (lhs.epoch != rhs.epoch) return lhs.epoch < rhs.epoch ? -1 : 1;
    const int128 a = static_cast<int128>(lhs.value) * rhs.timescale;
    const int128 b = static_cast<int128>(rhs.value) * lhs.timescale;
    return a < b ? -1 : (a > b ? 1 : 0);
}

NSDictionary CMTimeCopyAsDictionary(CMTime t) {
    return {{"value", PlistValue(static_cast<std::int64_t>(t.value))},
            {"timescale", PlistValue(static_cast<std::int64_t>(t.timescale))},
            {"flags", PlistValue(static_cast<std::int64_t>(t.flags))},
            {"epoch", PlistValue(static_cast<std::int64_t>(t.epoch))}};
}

CMTime CMTimeMakeFromDictionary(const NSDictionary& d) {
    const NSNumber* value = valueForKey<NSNumber>(d, "value");
    const NSNumber* timescale = valueForKey<NSNumber>(d, "timescale");
    const NSNumber* flags = valueForKey<NSNumber>(d, "flags");
    const NSNumber* epoch = valueForKey<NSNumber>(d, "epoch");
    if (!value || !timescale || !flags || !epoch) return kCMTimeInvalid;
    return {value->longLongValue(), static_cast<CMTimeScale>(timescale->longLongValue()),
            static_cast<CMTimeFlags>(flags->longLongValue()), epoch->longLongValue()};
}

CMTimeRange CMTimeRangeMake(CMTime start, CMTime duration) { return {start, duration}; }

CMTime CMTimeRangeGetEnd(CMTimeRange range) { return CMTimeAdd(range.start, range.duration); }
