/*
 * Adds landmarks to faces. It uses the request's input faces, or, when none are set, runs a face
 * rectangles request on the same context. For each face it asks the landmark engine for points
 * inside the face's pixel box, turns the engine's points into the constellation, and normalizes
 * them to the box. It then wraps them in a new face observation that keeps the input's identifier,
 * box and confidence. Faces are handled in parallel, each into its own result slot, so the results
 * keep the input order.
 */
#include "Vision/VNDetectFaceLandmarksRequest.h"

#include <tbb/parallel_for.h>

#include "Vision/VNDetectFaceRectanglesRequest.h"
#include "Vision/VNFaceLandmarks.h"
#include "Vision/engine/ImageGeometry.h"
#include "Vision/engine/LandmarkConstellation.h"
#include "Vision/engine/PerformContext.h"

VNDetectFaceLandmarksRequest::VNDetectFaceLandmarksRequest(VNRequestCompletionHandler completionHandler)
    : VNRequest(std::move(completionHandler), 3) {}

namespace {

std::shared_ptr<VNFaceObservation> withLandmarks(const VNFaceObservation& face, vn::PerformContext& context) {
    const cv::Rect2d box = vn::pixelRect(face.boundingBox(), context.image.size());
    // The negated test also rejects a NaN width or height, not just a zero or negative one, before
    // the engine sees the box.
    if (!(box.width > 0 && box.height > 0)) throw vn::EngineError("face landmarks: empty face box", VNErrorInvalidArgument);
    std::vector<CGPoint> points;
    // The converted constellation must hold 76 points, or the VNFaceLandmarks2D constructor below
    // throws.
    for (const cv::Point2d& p : vn::constellationFrom68(context.engines.landmarks->landmarks(context.image, box)))
        points.push_back(vn::pointInBox(p, box));
    auto landmarks = std::make_shared<VNFaceLandmarks2D>(std::move(points), face.boundingBox(), 1.0f);
    return VNFaceObservation::make(face.uuid(), face.boundingBox(), face.confidence(), std::move(landmarks));
}

}  // namespace

std::vector<std::shared_ptr<VNObservation>> VNDetectFaceLandmarksRequest::perform(vn::PerformContext& context) {
    std::vector<std::shared_ptr<VNFaceObservation>> faces;
    // An input set to an empty vector gives an empty result and runs no detection; only an absent
    // input runs the finder.
    if (inputFaceObservations_) {
        faces = *inputFaceObservations_;
    } else {
        // The finder keeps its own default revision, whatever this request's revision is.
        VNDetectFaceRectanglesRequest finder;
        for (const auto& found : finder.perform(context)) faces.push_back(std::static_pointer_cast<VNFaceObservation>(found));
    }
    // Sized up front so that each parallel iteration writes only its own slot.
    std::vector<std::shared_ptr<VNObservation>> results(faces.size());
    tbb::parallel_for(std::size_t{0}, faces.size(), [&](std::size_t i) {
        // An exception thrown inside tbb::parallel_for reaches the caller, so one null face fails
        // the whole perform.
        if (!faces[i]) throw vn::EngineError("face landmarks: missing input face", VNErrorInvalidArgument);
        results[i] = withLandmarks(*faces[i], context);
    });
    return results;
}
