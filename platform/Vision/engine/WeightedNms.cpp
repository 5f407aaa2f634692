#include "Vision/engine/WeightedNms.h"

#include <algorithm>

namespace vn {

double intersectionOverUnion(const cv::Rect2d& a, const cv::Rect2d& b) {
    const double overlap = (a & b).area();
    const double united = a.area() + b.area() - overlap;
    return united > 0 ? overlap / united : 0;
}

std::vector<DetectedFace> weightedNonMaxSuppression(std::vector<DetectedFace> candidates, double iouThreshold) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const DetectedFace& a, const DetectedFace& b) { return a.confidence > b.confidence; });
    std::vector<DetectedFace> kept;
    std::vector<bool> used(candidates.size(), false);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (used[i]) continue;
        const cv::Rect2d best = candidates[i].box;
        double weight = 0, x = 0, y = 0, w = 0, h = 0;
        for (std::size_t j = i; j < candidates.size(); ++j) {
            if (used[j] || (j != i && intersectionOverUnion(best, candidates[j].box) <= iouThreshold)) continue;
            used[j] = true;
            const double s = candidates[j].confidence;
            const cv::Rect2d& r = candidates[j].box;
            weight += s;
            x += s * r.x;
            y += s * r.y;
            w += s * r.width;
            h += s * r.height;
        }
        if (weight <= 0) weight = 1, x = best.x, y = best.y, w = best.width, h = best.height;
        kept.push_back({cv::Rect2d(x / weight, y / weight, w / weight, h / weight), candidates[i].confidence});
    }
    return kept;
}

std::vector<DetectedFace> dropContainedFaces(std::vector<DetectedFace> faces) {
    std::vector<DetectedFace> kept;
    for (const DetectedFace& face : faces) {
        const bool contained = std::any_of(kept.begin(), kept.end(), [&](const DetectedFace& better) {
            return (face.box & better.box).area() > 0.5 * face.box.area();
        });
        if (!contained) kept.push_back(face);
    }
    return kept;
}

}  // namespace vn
