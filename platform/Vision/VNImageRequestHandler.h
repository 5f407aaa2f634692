// Runs requests on one frame. Options are accepted and not used.
#pragma once

#include <memory>
#include <vector>

#include "CoreVideo/CVPixelBuffer.h"
#include "Foundation/PlistValue.h"
#include "Vision/CGImagePropertyOrientation.h"
#include "Vision/VNRequest.h"

class VNImageRequestHandler : public NSObject {
public:
    VNImageRequestHandler(CVPixelBufferRef pixelBuffer, CGImagePropertyOrientation orientation, NSDictionary options);

    // Runs the requests side by side, then calls their completion handlers in order on the
    // calling thread. False, with *error set when error is given, when the frame cannot be read
    // or a request failed.
    bool performRequests(const std::vector<std::shared_ptr<VNRequest>>& requests, NSError* error);
    template <class Request>
    bool performRequests(const std::vector<std::shared_ptr<Request>>& requests, NSError* error) {
        return performRequests(std::vector<std::shared_ptr<VNRequest>>(requests.begin(), requests.end()), error);
    }

private:
    CVPixelBufferRef pixelBuffer_;
    CGImagePropertyOrientation orientation_;
};
