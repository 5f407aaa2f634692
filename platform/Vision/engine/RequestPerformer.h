// The perform shared by both request handlers: reads the buffer once, runs the requests side by
// side, then sets their results and calls their completion handlers in the order given, on the
// calling thread. A request that fails gets its error in its completion handler and no results
// (absent); the perform then reports the first error. A buffer or orientation that cannot be read
// fails the perform before any request.
#pragma once

#include <memory>
#include <vector>

#include "CoreVideo/CVPixelBuffer.h"
#include "Vision/CGImagePropertyOrientation.h"
#include "Vision/VNRequest.h"

namespace vn {

class TrackerStore;

bool performRequests(const std::vector<std::shared_ptr<VNRequest>>& requests, const CVPixelBufferRef& pixelBuffer,
                     CGImagePropertyOrientation orientation, TrackerStore* trackers, NSError* error);

}  // namespace vn
