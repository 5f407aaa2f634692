#include "Vision/engine/BlazeFaceDetector.h"

#include <algorithm>
#include <cmath>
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

constexpr float kMinScore = 0.6f;
constexpr double kSuppressionIoU = 0.3;

}  // namespace

BlazeFaceDetector::BlazeFaceDetector(const std::string& modelPath, const std::string& runtimePath) {
    std::ifstream file(modelPath, std::ios::binary);
    if (!file) throw EngineError("face model not found at " + modelPath);
    network_ = std::make_unique<BlazeFaceNetwork>(runtimePath,
                                                  std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {}));
}

BlazeFaceDetector::~BlazeFaceDetector() = default;

std::vector<DetectedFace> BlazeFaceDetector::detect(UprightImage& image) {
    // Letterbox bars hold no face: the passes read only the picture between them.
    const cv::Rect picture = pictureInsideBars(image.gray());
    if (picture.empty()) return {};
    // Passes by scale: the whole picture, then each level of tiles (all of one side). A pass shrinks
    // the picture once, so its tiles are views of the network's own size; passes run side by side.
    struct Pass {
        double scale;
        std::vector<std::size_t> regions;
    };
    std::vector<Pass> passes{{double(BlazeFaceNetwork::kInputSize) / std::max(picture.width, picture.height), {0}}};
    std::vector<cv::Rect> regions{cv::Rect({}, picture.size())};  // picture pixels
    for (const cv::Rect& tile : smallFaceTiles(picture.size())) {
        const double scale = double(BlazeFaceNetwork::kInputSize) / std::max(tile.width, tile.height);
        if (scale != passes.back().scale) passes.push_back({scale, {}});
        passes.back().regions.push_back(regions.size());
        regions.push_back(tile);
    }

    std::vector<std::vector<DetectedFace>> found(regions.size());
    tbb::parallel_for(std::size_t{0}, passes.size(), [&](std::size_t p) {
        const double scale = passes[p].scale;
        const cv::Mat shrunk = image.region(picture, 3,
                                            {std::max(1, int(std::lround(picture.width * scale))),
                                             std::max(1, int(std::lround(picture.height * scale)))});
        tbb::parallel_for(std::size_t{0}, passes[p].regions.size(), [&](std::size_t r) {
            const std::size_t i = passes[p].regions[r];
            const cv::Rect& tile = regions[i];
            const cv::Point corner(int(std::lround(tile.x * scale)), int(std::lround(tile.y * scale)));
            const cv::Size size(int(std::lround(tile.width * scale)), int(std::lround(tile.height * scale)));
            for (DetectedFace& face : network_->candidates(shrunk(cv::Rect(corner, size) & cv::Rect({}, shrunk.size())), kMinScore)) {
                // Back to the picture's pixels, relative to the tile's corner.
                face.box = cv::Rect2d((face.box.x + corner.x) / scale - tile.x, (face.box.y + corner.y) / scale - tile.y,
                                      face.box.width / scale, face.box.height / scale);
                if (i > 0 && leftToOtherRegions(face.box, tile, picture.size())) continue;
                face.box.x += tile.x + picture.x;
                face.box.y += tile.y + picture.y;
                found[i].push_back(face);
            }
        });
    });

    std::vector<DetectedFace> all;
    for (auto& list : found) all.insert(all.end(), list.begin(), list.end());
    std::vector<DetectedFace> faces = dropContainedFaces(weightedNonMaxSuppression(std::move(all), kSuppressionIoU));
    for (DetectedFace& face : faces) face.box = platformBoxFromLandmarkBox(landmarkBoxFromNetworkBox(face.box));
    return faces;
}

}  // namespace vn
