// Results of Vision requests. Boxes are normalized to the upright image (0-1), origin at its
// lower left. Observations are immutable once made.
#pragma once

#include <memory>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSObject.h"
#include "Foundation/NSUUID.h"

class VNFaceLandmarks2D;

class VNObservation : public NSObject {
public:
    const NSUUID& uuid() const { return uuid_; }
    float confidence() const { return confidence_; }

protected:
    VNObservation(NSUUID uuid, float confidence) : uuid_(uuid), confidence_(confidence) {}

private:
    NSUUID uuid_;
    float confidence_;
};

class VNDetectedObjectObservation : public VNObservation {
public:
    // A new observation (new identifier, confidence 1) of the given box.
    static std::shared_ptr<VNDetectedObjectObservation> observationWithBoundingBox(CGRect boundingBox);
    // Stand-in: an observation as a request makes it.
    static std::shared_ptr<VNDetectedObjectObservation> make(NSUUID uuid, CGRect boundingBox, float confidence);

    CGRect boundingBox() const { return boundingBox_; }

protected:
    VNDetectedObjectObservation(NSUUID uuid, CGRect boundingBox, float confidence)
        : VNObservation(uuid, confidence), boundingBox_(boundingBox) {}

private:
    CGRect boundingBox_;
};

class VNFaceObservation : public VNDetectedObjectObservation {
public:
    // A new face observation (new identifier, confidence 1, no landmarks) of the given box.
    static std::shared_ptr<VNFaceObservation> observationWithBoundingBox(CGRect boundingBox);
    // Stand-in: a face as a request makes it; landmarks may be null.
    static std::shared_ptr<VNFaceObservation> make(NSUUID uuid, CGRect boundingBox, float confidence,
                                                   std::shared_ptr<VNFaceLandmarks2D> landmarks = nullptr);

    // Null unless the observation came from a landmarks request.
    const std::shared_ptr<VNFaceLandmarks2D>& landmarks() const { return landmarks_; }

private:
    VNFaceObservation(NSUUID uuid, CGRect boundingBox, float confidence, std::shared_ptr<VNFaceLandmarks2D> landmarks)
        : VNDetectedObjectObservation(uuid, boundingBox, confidence), landmarks_(std::move(landmarks)) {}

    std::shared_ptr<VNFaceLandmarks2D> landmarks_;
};
