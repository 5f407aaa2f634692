// The trackers of a sequence request handler, one per tracking request, kept from frame to
// frame. Requests of one perform may track in parallel; the store's map is guarded, and each
// tracker is used by one request, so by one thread, at a time.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "Vision/engine/VNEngines.h"

class VNTrackObjectRequest;
class VNDetectedObjectObservation;

namespace vn {

class TrackerStore {
public:
    // Tracks the request's object into `image`: continues the request's tracker when its input
    // is the tracker's last result, else starts one from the input box. Ends the tracker after
    // a last-frame perform.
    std::shared_ptr<VNDetectedObjectObservation> track(const std::shared_ptr<VNTrackObjectRequest>& request,
                                                       UprightImage& image, ObjectTrackerEngine& engine);

private:
    struct Track {
        std::weak_ptr<VNTrackObjectRequest> request;
        std::unique_ptr<ObjectTracker> tracker;
        std::shared_ptr<VNDetectedObjectObservation> lastResult;
    };
    Track& entryFor(const std::shared_ptr<VNTrackObjectRequest>& request);
    void erase(const VNTrackObjectRequest* request);

    std::mutex mutex_;
    std::map<const VNTrackObjectRequest*, Track> tracks_;
};

}  // namespace vn
