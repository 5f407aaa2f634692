// Reads the analysis dictionary of custom parameter 1000 back: frame duration, the time of the
// first recorded frame, the frame bound and the per-frame face and point lists. Missing keys,
// values of another kind and malformed counts read as "nothing recorded", never as a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "CoreMedia/CMTime.h"
#include "Foundation/PlistValue.h"

struct StoredAnalysis {
    CMTime frameDuration = kCMTimeInvalid;
    std::optional<CMTime> startTime;
    std::int64_t frameBound = 0;
    std::vector<std::vector<double>> faceLists;
    std::vector<std::vector<double>> pointLists;
};

// Nothing for a value that is not a dictionary or a dictionary without keys.
std::optional<StoredAnalysis> readStoredAnalysis(const PlistValue& value);
