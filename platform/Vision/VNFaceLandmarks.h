// Face landmarks: the 76-point constellation (allPoints) and its named regions, every point
// normalized to the face's bounding box (0-1 across the box, y up).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSObject.h"

class VNFaceLandmarkRegion2D : public NSObject {
public:
    VNFaceLandmarkRegion2D(std::vector<CGPoint> normalizedPoints, CGRect faceBoundingBox)
        : points_(std::move(normalizedPoints)), faceBox_(faceBoundingBox) {}

    std::size_t pointCount() const { return points_.size(); }
    const std::vector<CGPoint>& normalizedPoints() const { return points_; }
    // Not estimated by this stand-in.
    std::optional<std::vector<float>> precisionEstimatesPerPoint() const { return std::nullopt; }
    // The points in the pixels of an image of the given size (origin lower left).
    std::vector<CGPoint> pointsInImageOfSize(CGSize imageSize) const;

private:
    std::vector<CGPoint> points_;
    CGRect faceBox_;
};

class VNFaceLandmarks2D : public NSObject {
public:
    static constexpr std::size_t kPointCount = 76;

    // allPoints: the 76 points in the constellation's order, normalized to faceBoundingBox.
    VNFaceLandmarks2D(std::vector<CGPoint> allPoints, CGRect faceBoundingBox, float confidence);

    float confidence() const { return confidence_; }
    using Region = std::shared_ptr<VNFaceLandmarkRegion2D>;
    const Region& allPoints() const { return allPoints_; }
    const Region& faceContour() const { return faceContour_; }
    const Region& leftEye() const { return leftEye_; }
    const Region& rightEye() const { return rightEye_; }
    const Region& leftEyebrow() const { return leftEyebrow_; }
    const Region& rightEyebrow() const { return rightEyebrow_; }
    const Region& nose() const { return nose_; }
    const Region& noseCrest() const { return noseCrest_; }
    const Region& medianLine() const { return medianLine_; }
    const Region& outerLips() const { return outerLips_; }
    const Region& innerLips() const { return innerLips_; }
    const Region& leftPupil() const { return leftPupil_; }
    const Region& rightPupil() const { return rightPupil_; }

private:
    float confidence_;
    Region allPoints_, faceContour_, leftEye_, rightEye_, leftEyebrow_, rightEyebrow_, nose_, noseCrest_,
        medianLine_, outerLips_, innerLips_, leftPupil_, rightPupil_;
};
