// The face detector of the analysis pass. For one frame at a time it detects faces (and
// landmarks) or tracks the faces found before, with one of three strategies, and hands the
// frame's observations to its delegate. Runs synchronously on the caller's thread, takes no
// lock and starts no thread: the caller makes one call at a time. Make it with make().
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CoreMedia/CMTime.h"
#include "CoreVideo/CVPixelBuffer.h"
#include "Foundation/NSObject.h"
#include "Vision/CGImagePropertyOrientation.h"
#include "Vision/VNDetectFaceLandmarksRequest.h"
#include "Vision/VNDetectFaceRectanglesRequest.h"
#include "Vision/VNSequenceRequestHandler.h"
#include "Vision/VNTrackObjectRequest.h"
#include "vision/FaceObservationMap.h"
#include "vision/My_VisionDelegate.h"
#include "vision/SB_type_enum.h"

class My_Vision : public NSObject {
public:
    // The initializer: every field at its initial value, then setUpDetectionRequest.
    static std::shared_ptr<My_Vision> make(SB_type_enum type);

    // Fields, in the detector's order.
    SB_type_enum SB_type;
    std::shared_ptr<My_VisionDelegate> delegate;  // owning; cleared to break the cycle with its owner
    std::shared_ptr<VNSequenceRequestHandler> sequenceHandler;
    CMTime frameTime = kCMTimeZero;
    CVPixelBufferRef my_CVPixelBuffer;
    std::optional<CGImagePropertyOrientation> my_orientation = kCGImagePropertyOrientationUp;
    std::optional<std::vector<std::shared_ptr<VNDetectFaceRectanglesRequest>>> detectionRequests;
    std::optional<std::vector<std::shared_ptr<VNTrackObjectRequest>>> trackingRequests;
    FaceObservationMap outputObservations;

    // The handler all tracking requests run on, made on first use.
    const std::shared_ptr<VNSequenceRequestHandler>& sequenceRequestHandler();
    void setUpDetectionRequest();

    // The strategies.
    void detectAndTrack(const CVPixelBufferRef& frame, CMTime time, CGImagePropertyOrientation orientation);
    void detectAndTrack2(const CVPixelBufferRef& frame, CMTime time, CGImagePropertyOrientation orientation);
    void detectPerFrame(const CVPixelBufferRef& frame, CMTime time, CGImagePropertyOrientation orientation);

    // Completion handlers and the landmark pass.
    void detectionCompleted(const std::shared_ptr<VNRequest>& request, const NSError* error);
    void detectionCompleted2(const std::shared_ptr<VNRequest>& request, const NSError* error);
    void perFrameDetectionCompleted(const std::shared_ptr<VNRequest>& request, const NSError* error,
                                    const CVPixelBufferRef& frame, CGImagePropertyOrientation orientation);
    void detectLandmarks(const std::vector<std::shared_ptr<VNFaceObservation>>& faces, const CVPixelBufferRef& frame,
                         CMTime time, CGImagePropertyOrientation orientation);
    void landmarksCompleted(const std::shared_ptr<VNRequest>& request, const NSError* error);

private:
    explicit My_Vision(SB_type_enum type);

    using LandmarkRequests = std::vector<std::shared_ptr<VNDetectFaceLandmarksRequest>>;
    void trackingStep(const CVPixelBufferRef& frame, CGImagePropertyOrientation orientation, bool boxesOnly);
    void landmarkStep(const std::shared_ptr<VNFaceObservation>& face, LandmarkRequests& running,
                      const CVPixelBufferRef& frame, CGImagePropertyOrientation orientation);
    void handOver(const std::vector<std::shared_ptr<VNFaceObservation>>& observations, CMTime time);
    // A completion handler that reaches this detector without keeping it alive.
    using Completion = std::function<void(My_Vision&, const std::shared_ptr<VNRequest>&, const NSError*)>;
    VNRequestCompletionHandler completion(Completion method);

    std::shared_ptr<VNSequenceRequestHandler> sequenceRequestHandler_;
};
