// The landmark pass: one landmarks request per face, each run together with the requests of the
// faces before it in the same call.
#include "Foundation/NSLog.h"
#include "Vision/VNImageRequestHandler.h"
#include "vision/FaceResults.h"
#include "vision/My_Vision.h"

void My_Vision::landmarkStep(const std::shared_ptr<VNFaceObservation>& face, LandmarkRequests& running,
                             const CVPixelBufferRef& frame, CGImagePropertyOrientation orientation) {
    auto request = std::make_shared<VNDetectFaceLandmarksRequest>(completion(&My_Vision::landmarksCompleted));
    request->setInputFaceObservations(std::vector{face});
    running.push_back(request);
    NSError error;
    if (!VNImageRequestHandler(frame, orientation, {}).performRequests(running, &error))
        NSLog("Failed to perform FaceLandmarkRequest: " + describe(error));
}

void My_Vision::landmarksCompleted(const std::shared_ptr<VNRequest>& request, const NSError* error) {
    if (error) Print("FaceLandmarks error: " + describe(*error) + ".");
    auto landmarks = std::dynamic_pointer_cast<VNDetectFaceLandmarksRequest>(request);
    if (!landmarks || !landmarks->results() || landmarks->results()->empty()) return;
    for (const auto& result : *landmarks->results())
        if (auto face = std::dynamic_pointer_cast<VNFaceObservation>(result)) outputObservations.store(face->uuid(), face);
}

void My_Vision::detectLandmarks(const std::vector<std::shared_ptr<VNFaceObservation>>& faces,
                                const CVPixelBufferRef& frame, CMTime time, CGImagePropertyOrientation orientation) {
    outputObservations.clear();
    LandmarkRequests running;
    for (const auto& face : faces)
        landmarkStep(VNFaceObservation::observationWithBoundingBox(face->boundingBox()), running, frame, orientation);
    handOver(outputObservations.values(), time);
}
