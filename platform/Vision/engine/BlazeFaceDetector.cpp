/*
 * Detects faces with the BlazeFace network. It finds the picture between letterbox bars and runs
 * the network on the whole picture and on extra tiles for small faces, each region in parallel. It
 * then maps candidate boxes back to image pixels, merges overlapping ones, drops faces contained
 * in others and converts each box to the platform's framing. The constructor loads the model file
 * once; detect can then run on each frame.
 */
#include "Vision/engine/BlazeFaceDetector.h"

#include <fstream>
#include <iterator>

#include <tbb/parallel_for.h>

#include "Vision/engine/BlazeFaceNetwork.h"
#include "Vision/engine/FaceBoxes.h"
#include "Vision/engine/PictureInsideBars.h"
#include "Vision/engine/SmallFaceTiles.h"
#include "Vision/engine/WeightedNms.h"

namespace vn {
namespace {

// Candidates scoring below this are not returned by the network step.
constexpr float kMinScore = 0.6f;
// Overlap (intersection over union) at which weighted suppression merges two boxes.
constexpr double kSuppressionIoU = 0.3;

}  // namespace

BlazeFaceDetector::BlazeFaceDetector(const std::string& modelPath, const std::string& runtimePath) {
    std::ifstream file(modelPath, std::ios::binary);
    if (!file) throw EngineError("face model not found at " + modelPath);
    // istreambuf_iterator copies every byte of the file, whitespace included, into the network's
    // buffer.
    network_ = std::make_unique<BlazeFaceNetwork>(runtimePath,
                                                  std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {}));
}

BlazeFaceDetector::~BlazeFaceDetector() = default;

std::vector<DetectedFace> BlazeFaceDetector::detect(UprightImage& image, double smallestFace) {
    // Letterbox bars hold no face: the passes read only the picture between them.
    const cv::Rect picture = pictureInsideBars(image);
    // A frame that is all bars yields no faces and runs no pass.
    if (picture.empty()) return {};
    // Region 0 is always the whole picture. Tiles come in picture coordinates and are shifted by
    // picture.tl() into image coordinates.
    std::vector<cv::Rect> regions{picture};
    for (const cv::Rect& tile : smallFaceTiles(picture.size(), smallestFace)) regions.push_back(tile + picture.tl());

    // One list per region, so parallel passes never write to a shared list.
    std::vector<std::vector<DetectedFace>> found(regions.size());
    tbb::parallel_for(std::size_t{0}, regions.size(), [&](std::size_t i) {
        const cv::Rect& region = regions[i];
        // Each region shrunk on its own: tiles of one level shrink side by side, no pass waits for another.
        const double scale = BlazeFaceNetwork::inputScale(region.size());
        const cv::Mat input = image.region(region, 3, BlazeFaceNetwork::inputSize(region.size()));
        for (DetectedFace& face : network_->candidates(input, kMinScore)) {
            // Back to the picture's pixels, relative to the region's corner.
            face.box = cv::Rect2d(face.box.x / scale, face.box.y / scale, face.box.width / scale, face.box.height / scale);
            // Only tile passes are filtered. A tile face that leftToOtherRegions hands to another
            // region is skipped, and the test works in picture coordinates, like the tiles.
            if (i > 0 && leftToOtherRegions(face.box, region - picture.tl(), picture.size())) continue;
            // The region offset is added only after the test, which expects region-relative boxes.
            face.box.x += region.x;
            face.box.y += region.y;
            found[i].push_back(face);
        }
    });

    std::vector<DetectedFace> all;
    // Joined in region order, so the result does not depend on thread timing.
    for (auto& list : found) all.insert(all.end(), list.begin(), list.end());
    std::vector<DetectedFace> faces = dropContainedFaces(weightedNonMaxSuppression(std::move(all), kSuppressionIoU));
    // Converts each box twice in turn: network box to landmark box, then landmark box to platform
    // box.
    for (DetectedFace& face : faces) face.box = platformBoxFromLandmarkBox(landmarkBoxFromNetworkBox(face.box));
    return faces;
}

}  // namespace vn
