/*
 * Tracks one object across frames by handing the request to the handler's tracker store, which
 * holds the state between performs.
 */
#include "Vision/VNTrackObjectRequest.h"

#include "Vision/engine/PerformContext.h"
#include "Vision/engine/TrackerStore.h"

VNTrackObjectRequest::VNTrackObjectRequest(std::shared_ptr<VNDetectedObjectObservation> detectedObjectObservation,
                                           VNRequestCompletionHandler completionHandler)
    : VNRequest(std::move(completionHandler), 2), inputObservation_(std::move(detectedObjectObservation)) {}

std::vector<std::shared_ptr<VNObservation>> VNTrackObjectRequest::perform(vn::PerformContext& context) {
    // Only a sequence handler supplies a store; a single-image handler leaves it null.
    if (!context.trackers)
        throw vn::EngineError("object tracking needs a sequence request handler", VNErrorInvalidOperation);
    // shared_from_this needs the request to be owned by a shared_ptr when it is performed.
    auto self = std::static_pointer_cast<VNTrackObjectRequest>(shared_from_this());
    // One observation per perform.
    return {context.trackers->track(self, context.image, *context.engines.trackers)};
}
