// Landmarks of faces: for each input face (or, without input faces, for each face it finds
// itself) a face observation with the same identifier and box and the 76-point landmarks.
#pragma once

#include <optional>

#include "Vision/VNRequest.h"

class VNDetectFaceLandmarksRequest : public VNRequest {
public:
    explicit VNDetectFaceLandmarksRequest(VNRequestCompletionHandler completionHandler = {});

    const std::optional<std::vector<std::shared_ptr<VNFaceObservation>>>& inputFaceObservations() const {
        return inputFaceObservations_;
    }
    void setInputFaceObservations(std::optional<std::vector<std::shared_ptr<VNFaceObservation>>> faces) {
        inputFaceObservations_ = std::move(faces);
    }

    std::vector<std::shared_ptr<VNObservation>> perform(vn::PerformContext& context) override;

private:
    std::optional<std::vector<std::shared_ptr<VNFaceObservation>>> inputFaceObservations_;
};
