// What a request sees while a handler performs it: the frame, the engines and, on a sequence
// request handler, the trackers kept from frame to frame.
#pragma once

#include "Vision/engine/VNEngines.h"

class VNTrackObjectRequest;
class VNDetectedObjectObservation;

namespace vn {

class TrackerStore;

struct PerformContext {
    UprightImage& image;
    Engines engines;
    TrackerStore* trackers = nullptr;  // null on an image request handler
};

}  // namespace vn
