/*
 * Splits the 76 normalized landmark points into named regions by fixed index runs, and maps a
 * region's points back to image pixels. Each region holds its own copy of its points and of the
 * face box, so it converts on its own.
 */
#include "Vision/VNFaceLandmarks.h"

#include <initializer_list>
#include <stdexcept>

std::vector<CGPoint> VNFaceLandmarkRegion2D::pointsInImageOfSize(CGSize imageSize) const {
    std::vector<CGPoint> out;
    out.reserve(points_.size());
    for (const CGPoint& p : points_)
        out.push_back({(faceBox_.origin.x + p.x * faceBox_.size.width) * imageSize.width,
                       (faceBox_.origin.y + p.y * faceBox_.size.height) * imageSize.height});
    return out;
}

namespace {

// Gives first .. first + count - 1, so span(0, 6) is 0-5; a count of 0 gives an empty list.
std::vector<std::size_t> span(std::size_t first, std::size_t count) {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < count; ++i) indices.push_back(first + i);
    return indices;
}

}  // namespace

VNFaceLandmarks2D::VNFaceLandmarks2D(std::vector<CGPoint> allPoints, CGRect faceBoundingBox, float confidence)
    : confidence_(confidence) {
    // Checked before any index is read, so every index below, up to 75, is in range.
    if (allPoints.size() != kPointCount) throw std::invalid_argument("face landmarks need 76 points");
    // Copies the chosen points into a new region. The runs below cover indices 0-75 once each:
    // 6+1+6+1+6+6+9+4+12+8+17 = 76.
    const auto region = [&](const std::vector<std::size_t>& indices) {
        std::vector<CGPoint> points;
        for (std::size_t i : indices) points.push_back(allPoints[i]);
        return std::make_shared<VNFaceLandmarkRegion2D>(std::move(points), faceBoundingBox);
    };
    // The constellation's order (see the design note on the 76 points).
    leftEye_ = region(span(0, 6));
    leftPupil_ = region({6});
    rightEye_ = region(span(7, 6));
    rightPupil_ = region({13});
    leftEyebrow_ = region(span(14, 6));
    rightEyebrow_ = region(span(20, 6));
    nose_ = region(span(26, 9));
    noseCrest_ = region(span(35, 4));
    outerLips_ = region(span(39, 12));
    innerLips_ = region(span(51, 8));
    faceContour_ = region(span(59, 17));
    // Reuses points of other regions instead of adding new ones: 35-38 from the nose crest, 30
    // from the nose, 42 and 48 from the outer lips, and 67 from the inner lips.
    medianLine_ = region({35, 36, 37, 38, 30, 42, 48, 67});
    // Done last because the lambda reads allPoints by reference; moving it earlier would hand the
    // regions an emptied vector.
    allPoints_ = std::make_shared<VNFaceLandmarkRegion2D>(std::move(allPoints), faceBoundingBox);
}
