// The three strategies and their detection completions.
#include "Foundation/NSLog.h"
#include "Vision/VNImageRequestHandler.h"
#include "vision/FaceResults.h"
#include "vision/My_Vision.h"

namespace {

std::vector<std::shared_ptr<VNTrackObjectRequest>> trackersFor(const std::vector<std::shared_ptr<VNFaceObservation>>& faces) {
    std::vector<std::shared_ptr<VNTrackObjectRequest>> requests;
    for (const auto& face : faces) requests.push_back(std::make_shared<VNTrackObjectRequest>(face));
    return requests;
}

void printDetectionError(const NSError* error) {
    if (error) Print("FaceDetection error: " + describe(*error) + ".");
}

}  // namespace

void My_Vision::detectAndTrack(const CVPixelBufferRef& frame, CMTime time, CGImagePropertyOrientation orientation) {
    my_CVPixelBuffer = frame;
    my_orientation = orientation;
    frameTime = time;
    outputObservations.clear();
    if (trackingRequests && !trackingRequests->empty()) {
        trackingStep(frame, orientation, false);
        return;
    }
    NSError error;
    if (!VNImageRequestHandler(frame, orientation, {})
             .performRequests(detectionRequests.value_or(std::vector<std::shared_ptr<VNDetectFaceRectanglesRequest>>{}),
                              &error))
        NSLog("Failed to perform FaceRectangleRequest: " + describe(error));
}

void My_Vision::detectionCompleted(const std::shared_ptr<VNRequest>& request, const NSError* error) {
    printDetectionError(error);
    const auto faces = faceResults(*request);
    if (!faces) {
        handOver({}, frameTime);
        return;
    }
    // Detection frames carry landmarks whatever the target kind.
    detectLandmarks(*faces, my_CVPixelBuffer, frameTime, my_orientation.value_or(kCGImagePropertyOrientationUp));
    trackingRequests = trackersFor(*faces);
}

void My_Vision::detectAndTrack2(const CVPixelBufferRef& frame, CMTime time, CGImagePropertyOrientation orientation) {
    frameTime = time;
    outputObservations.clear();
    if (trackingRequests && !trackingRequests->empty()) {
        trackingStep(frame, orientation, true);
        return;
    }
    auto request = std::make_shared<VNDetectFaceLandmarksRequest>(completion(&My_Vision::detectionCompleted2));
    NSError error;
    if (!sequenceHandler->performRequests(std::vector{request}, frame, orientation, &error)) Print(error.localizedDescription);
}

void My_Vision::detectionCompleted2(const std::shared_ptr<VNRequest>& request, const NSError* error) {
    printDetectionError(error);
    const auto faces = faceResults(*request);
    if (!faces) {
        handOver({}, frameTime);
        return;
    }
    handOver(*faces, frameTime);
    trackingRequests = trackersFor(*faces);
}

void My_Vision::detectPerFrame(const CVPixelBufferRef& frame, CMTime time, CGImagePropertyOrientation orientation) {
    frameTime = time;
    auto request = std::make_shared<VNDetectFaceRectanglesRequest>(completion(
        [frame, orientation](My_Vision& self, const std::shared_ptr<VNRequest>& done, const NSError* e) {
            self.perFrameDetectionCompleted(done, e, frame, orientation);
        }));
    NSError error;
    if (!VNImageRequestHandler(frame, orientation, {}).performRequests(std::vector{request}, &error))
        NSLog("Failed to perform FaceRectangleRequest: " + describe(error));
}

void My_Vision::perFrameDetectionCompleted(const std::shared_ptr<VNRequest>& request, const NSError* error,
                                           const CVPixelBufferRef& frame, CGImagePropertyOrientation orientation) {
    printDetectionError(error);
    if (!std::dynamic_pointer_cast<VNDetectFaceRectanglesRequest>(request)) return;
    const auto faces = faceResults(*request);
    if (!faces) return;  // no results: no delegate call (an empty list is a frame without faces)
    if (SB_type == SB_type_enum::faceLandmarks) {
        detectLandmarks(*faces, frame, frameTime, orientation);
    } else {
        handOver(*faces, frameTime);
    }
}
