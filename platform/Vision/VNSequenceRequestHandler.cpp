/*
 * Runs requests on successive frames through the shared performer, passing the handler's own
 * tracker store so that tracking state survives between calls.
 */
#include "Vision/VNSequenceRequestHandler.h"

#include "Vision/engine/RequestPerformer.h"
#include "Vision/engine/TrackerStore.h"

// The store is made once with the handler and lives as long as it does.
VNSequenceRequestHandler::VNSequenceRequestHandler() : trackers_(std::make_unique<vn::TrackerStore>()) {}
// Defaulted here, where TrackerStore is a complete type, because unique_ptr's deleter needs the
// full type and the header only declares it.
VNSequenceRequestHandler::~VNSequenceRequestHandler() = default;

bool VNSequenceRequestHandler::performRequests(const std::vector<std::shared_ptr<VNRequest>>& requests,
                                               const CVPixelBufferRef& pixelBuffer,
                                               CGImagePropertyOrientation orientation, NSError* error) {
    return vn::performRequests(requests, pixelBuffer, orientation, trackers_.get(), error);
}
