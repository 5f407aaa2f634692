// The tracking step shared by detectAndTrack and detectAndTrack2: track every face one frame
// on, keep a track while its confidence stays above 0.3, and hand over the tracked boxes.
#include "Foundation/NSLog.h"
#include "vision/FaceResults.h"
#include "vision/My_Vision.h"

namespace {

constexpr float kKeepTrackAbove = 0.3f;

// The request's first result when it is a tracked object, else nothing.
std::shared_ptr<VNDetectedObjectObservation> firstTracked(const VNTrackObjectRequest& request) {
    if (!request.results() || request.results()->empty()) return nullptr;
    return std::dynamic_pointer_cast<VNDetectedObjectObservation>(request.results()->front());
}

}  // namespace

void My_Vision::trackingStep(const CVPixelBufferRef& frame, CGImagePropertyOrientation orientation, bool boxesOnly) {
    NSError error;
    if (!sequenceRequestHandler()->performRequests(*trackingRequests, frame, orientation, &error))
        NSLog("Failed to perform SequenceRequest: " + describe(error));

    std::vector<std::shared_ptr<VNTrackObjectRequest>> kept;
    for (const auto& request : *trackingRequests) {
        const auto observation = firstTracked(*request);
        if (!observation) return;
        if (request->isLastFrame()) continue;
        if (observation->confidence() > kKeepTrackAbove) {
            request->setInputObservation(observation);
        } else {
            request->setLastFrame(true);  // NaN lands here too
        }
        kept.push_back(request);
    }
    trackingRequests = kept;
    if (kept.empty()) return;

    LandmarkRequests running;
    for (const auto& request : kept) {
        const auto observation = firstTracked(*request);
        if (!observation) return;
        auto face = VNFaceObservation::observationWithBoundingBox(observation->boundingBox());
        if (!boxesOnly && SB_type == SB_type_enum::faceLandmarks) {
            landmarkStep(face, running, frame, orientation);
        } else {
            outputObservations.store(face->uuid(), face);
        }
    }
    handOver(outputObservations.values(), frameTime);
}
