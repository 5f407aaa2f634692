#include "Vision/engine/RequestPerformer.h"

#include <optional>

#include <tbb/parallel_for.h>

#include "Vision/VNDetectFaceRectanglesRequest.h"
#include "Vision/VNTrackObjectRequest.h"
#include "Vision/engine/ImageGeometry.h"
#include "Vision/engine/PerformContext.h"
#include "Vision/engine/PixelBufferPixels.h"

namespace vn {
namespace {

struct Outcome {
    std::optional<std::vector<std::shared_ptr<VNObservation>>> results;
    std::optional<NSError> error;
};

NSError visionError(std::int64_t code, const std::string& text) { return NSError{VNErrorDomain, code, text}; }

Outcome run(VNRequest& request, PerformContext& context) {
    try {
        return {request.perform(context), std::nullopt};
    } catch (const EnginesUnavailable&) {
        throw;
    } catch (const EngineError& e) {
        return {std::nullopt, visionError(e.code, e.what())};
    } catch (const std::exception& e) {
        return {std::nullopt, visionError(VNErrorOperationFailed, e.what())};
    }
}

// The faces that face-rectangles and tracking requests found, in pixels as a landmarks request
// reads their boxes: the faces whose landmarks the caller may ask for next. None when the call
// looked for no faces.
std::optional<std::vector<cv::Rect2d>> facesFound(const std::vector<std::shared_ptr<VNRequest>>& requests,
                                                  const std::vector<Outcome>& outcomes, cv::Size image) {
    std::optional<std::vector<cv::Rect2d>> boxes;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const VNRequest* request = requests[i].get();
        const bool findsFaces = dynamic_cast<const VNDetectFaceRectanglesRequest*>(request) ||
                                dynamic_cast<const VNTrackObjectRequest*>(request);
        if (!findsFaces) continue;
        if (!boxes) boxes.emplace();
        if (!outcomes[i].results) continue;
        for (const auto& result : *outcomes[i].results)
            if (const auto* found = dynamic_cast<const VNDetectedObjectObservation*>(result.get()))
                boxes->push_back(pixelRect(found->boundingBox(), image));
    }
    return boxes;
}

// Keeps the buffer's base address locked for the perform.
struct ReadLock {
    explicit ReadLock(const CVPixelBufferRef& b) : buffer(b) {
        if (buffer) CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);
    }
    ~ReadLock() {
        if (buffer) CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);
    }
    const CVPixelBufferRef& buffer;
};

}  // namespace

bool performRequests(const std::vector<std::shared_ptr<VNRequest>>& requests, const CVPixelBufferRef& pixelBuffer,
                     CGImagePropertyOrientation orientation, TrackerStore* trackers, NSError* error) {
    ReadLock lock(pixelBuffer);
    std::optional<UprightImage> image;
    try {
        image.emplace(storedPixels(pixelBuffer), orientation);
    } catch (const EngineError& e) {
        if (error) *error = visionError(e.code, e.what());
        return false;
    } catch (const std::invalid_argument& e) {
        if (error) *error = visionError(VNErrorInvalidArgument, e.what());
        return false;
    }
    PerformContext context{*image, currentEngines(), trackers};

    // The requests of one call read the same frame and nothing of each other: they run side by
    // side, and their results and completion handlers follow in the order they were given.
    std::vector<Outcome> outcomes(requests.size());
    tbb::parallel_for(std::size_t{0}, requests.size(), [&](std::size_t i) {
        if (requests[i]) outcomes[i] = run(*requests[i], context);
    });

    if (auto faces = facesFound(requests, outcomes, image->size()))
        context.engines.landmarks->expectFaces(*image, std::move(*faces));

    std::optional<NSError> first;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const std::shared_ptr<VNRequest>& request = requests[i];
        if (!request) continue;
        Outcome& outcome = outcomes[i];
        request->setResults(std::move(outcome.results));
        if (outcome.error && !first) first = outcome.error;
        if (request->completionHandler()) request->completionHandler()(request, outcome.error ? &*outcome.error : nullptr);
    }
    if (first && error) *error = *first;
    return !first;
}

}  // namespace vn
