#include "Vision/engine/RequestPerformer.h"

#include <optional>

#include <tbb/parallel_for.h>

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
