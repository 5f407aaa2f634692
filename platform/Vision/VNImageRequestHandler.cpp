/*
 * Runs requests on one frame by passing its pixel buffer and orientation to the shared performer
 * with a null tracker store.
 */
#include "Vision/VNImageRequestHandler.h"

#include "Vision/engine/RequestPerformer.h"

VNImageRequestHandler::VNImageRequestHandler(CVPixelBufferRef pixelBuffer, CGImagePropertyOrientation orientation,
                                             NSDictionary)
    : pixelBuffer_(std::move(pixelBuffer)), orientation_(orientation) {}

bool VNImageRequestHandler::performRequests(const std::vector<std::shared_ptr<VNRequest>>& requests, NSError* error) {
    // With no tracker store, nothing carries over from one call to the next.
    return vn::performRequests(requests, pixelBuffer_, orientation_, nullptr, error);
}
