// A request's results as face observations: nothing when the results are absent or not all
// faces.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Vision/VNRequest.h"

inline std::optional<std::vector<std::shared_ptr<VNFaceObservation>>> faceResults(const VNRequest& request) {
    if (!request.results()) return std::nullopt;
    std::vector<std::shared_ptr<VNFaceObservation>> faces;
    for (const auto& result : *request.results()) {
        auto face = std::dynamic_pointer_cast<VNFaceObservation>(result);
        if (!face) return std::nullopt;
        faces.push_back(std::move(face));
    }
    return faces;
}

// An error's description as the console and log lines show it.
inline std::string describe(const NSError& error) { return error.localizedDescription; }
