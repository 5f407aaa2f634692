// Follows one object from frame to frame on a sequence request handler, which keeps the tracker
// between performs. Each perform tracks from the input observation into the frame and gives one
// observation with the input's identifier, the new box and a 0-1 confidence. Setting as input
// the previous result continues the track; any other observation starts it anew from that box.
// A perform with the last-frame flag set ends the track afterwards.
#pragma once

#include "Vision/VNRequest.h"

class VNTrackObjectRequest : public VNRequest {
public:
    explicit VNTrackObjectRequest(std::shared_ptr<VNDetectedObjectObservation> detectedObjectObservation,
                                  VNRequestCompletionHandler completionHandler = {});

    const std::shared_ptr<VNDetectedObjectObservation>& inputObservation() const { return inputObservation_; }
    void setInputObservation(std::shared_ptr<VNDetectedObjectObservation> observation) {
        inputObservation_ = std::move(observation);
    }
    bool isLastFrame() const { return lastFrame_; }
    void setLastFrame(bool lastFrame) { lastFrame_ = lastFrame; }

    std::vector<std::shared_ptr<VNObservation>> perform(vn::PerformContext& context) override;

private:
    std::shared_ptr<VNDetectedObjectObservation> inputObservation_;
    bool lastFrame_ = false;
};
