// Runs requests on a sequence of frames, keeping each tracking request's tracker from one
// perform to the next. One perform at a time per handler.
#pragma once

#include <memory>
#include <vector>

#include "CoreVideo/CVPixelBuffer.h"
#include "Vision/CGImagePropertyOrientation.h"
#include "Vision/VNRequest.h"

namespace vn {
class TrackerStore;
}

class VNSequenceRequestHandler : public NSObject {
public:
    VNSequenceRequestHandler();
    ~VNSequenceRequestHandler() override;

    // As VNImageRequestHandler::performRequests, on this frame.
    bool performRequests(const std::vector<std::shared_ptr<VNRequest>>& requests, const CVPixelBufferRef& pixelBuffer,
                         CGImagePropertyOrientation orientation, NSError* error);
    template <class Request>
    bool performRequests(const std::vector<std::shared_ptr<Request>>& requests, const CVPixelBufferRef& pixelBuffer,
                         CGImagePropertyOrientation orientation, NSError* error) {
        return performRequests(std::vector<std::shared_ptr<VNRequest>>(requests.begin(), requests.end()), pixelBuffer,
                               orientation, error);
    }

private:
    std::unique_ptr<vn::TrackerStore> trackers_;
};
