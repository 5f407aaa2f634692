// Receives the face observations of one analysed frame from the face detector, on the thread of
// the detector's call, at most once per frame.
#pragma once

#include <memory>
#include <vector>

#include "CoreMedia/CMTime.h"
#include "Vision/VNObservation.h"

class My_VisionDelegate {
public:
    virtual ~My_VisionDelegate() = default;
    virtual void visionDidOutput(const std::vector<std::shared_ptr<VNFaceObservation>>& observations, CMTime time) = 0;
};
