#include "Vision/engine/TrackerConfidence.h"

#include <algorithm>
#include <cmath>

namespace vn {

float TrackerConfidence::next(double psr) {
    if (!std::isfinite(psr)) return 0;
    ++updates_;
    double confidence = std::clamp((psr - 5) / 5, 0.0, 1.0);
    if (updates_ >= kRelativeFrom && average_ > 0)
        confidence = std::min(confidence, std::clamp((psr / average_ - 0.4) / 0.4, 0.0, 1.0));
    average_ = updates_ == 1 ? psr : (1 - kAlpha) * average_ + kAlpha * psr;
    return float(confidence);
}

}  // namespace vn
