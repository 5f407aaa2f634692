#include "Vision/engine/TrackerStore.h"

#include "Vision/VNTrackObjectRequest.h"
#include "Vision/engine/ImageGeometry.h"

namespace vn {

TrackerStore::Track& TrackerStore::entryFor(const std::shared_ptr<VNTrackObjectRequest>& request) {
    std::lock_guard lock(mutex_);
    // Drop the tracks of requests that are gone, so a new request at a reused address starts fresh.
    std::erase_if(tracks_, [](const auto& entry) { return entry.second.request.expired(); });
    Track& track = tracks_[request.get()];
    track.request = request;
    return track;
}

void TrackerStore::erase(const VNTrackObjectRequest* request) {
    std::lock_guard lock(mutex_);
    tracks_.erase(request);
}

std::shared_ptr<VNDetectedObjectObservation> TrackerStore::track(const std::shared_ptr<VNTrackObjectRequest>& request,
                                                                 UprightImage& image, ObjectTrackerEngine& engine) {
    const auto& input = request->inputObservation();
    if (!input) throw EngineError("tracking request without an input observation", 14);
    Track& track = entryFor(request);
    try {
        if (!track.tracker || track.lastResult != input) {
            track.tracker = engine.startTracking(image, pixelRect(input->boundingBox(), image.size()));
        }
        const TrackStep step = track.tracker->update(image);
        track.lastResult =
            VNDetectedObjectObservation::make(input->uuid(), normalizedRect(step.box, image.size()), step.confidence);
    } catch (...) {
        erase(request.get());
        throw;
    }
    auto result = track.lastResult;
    if (request->isLastFrame()) erase(request.get());
    return result;
}

}  // namespace vn
