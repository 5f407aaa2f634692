/*
 * Factories for observations. The constructors are not public, so these are how shared instances
 * are made. The public ones give a new identifier and confidence 1; make takes both from the
 * caller.
 */
#include "Vision/VNObservation.h"

#include "Vision/VNFaceLandmarks.h"

std::shared_ptr<VNDetectedObjectObservation> VNDetectedObjectObservation::observationWithBoundingBox(CGRect boundingBox) {
    return make(NSUUID(), boundingBox, 1);
}

std::shared_ptr<VNDetectedObjectObservation> VNDetectedObjectObservation::make(NSUUID uuid, CGRect boundingBox,
                                                                               float confidence) {
    // Uses new with shared_ptr because make_shared cannot reach a protected constructor.
    return std::shared_ptr<VNDetectedObjectObservation>(new VNDetectedObjectObservation(uuid, boundingBox, confidence));
}

std::shared_ptr<VNFaceObservation> VNFaceObservation::observationWithBoundingBox(CGRect boundingBox) {
    return make(NSUUID(), boundingBox, 1);
}

std::shared_ptr<VNFaceObservation> VNFaceObservation::make(NSUUID uuid, CGRect boundingBox, float confidence,
                                                           std::shared_ptr<VNFaceLandmarks2D> landmarks) {
    // The landmarks may be null and are moved into the observation.
    return std::shared_ptr<VNFaceObservation>(new VNFaceObservation(uuid, boundingBox, confidence, std::move(landmarks)));
}
