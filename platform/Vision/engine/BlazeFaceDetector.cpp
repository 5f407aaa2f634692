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
    // Passes by scale: the whole picture, then each level of tiles (all of one side). The picture
    // is shrunk once a pass, so a tile is a view of the network's own size.
    std::vector<double> scales{double(BlazeFaceNetwork::kInputSize) / std::max(picture.width, picture.height)};
    struct Region {
        cv::Rect tile;  // picture pixels
        std::size_t pass;
    };
    std::vector<Region> regions{{cv::Rect({}, picture.size()), 0}};
    for (const cv::Rect& tile : smallFaceTiles(picture.size())) {
        const double scale = double(BlazeFaceNetwork::kInputSize) / std::max(tile.width, tile.height);
        if (scale != scales.back()) scales.push_back(scale);
        regions.push_back({tile, scales.size() - 1});
    }
    std::vector<cv::Mat> passes(scales.size());
    tbb::parallel_for(std::size_t{0}, scales.size(), [&](std::size_t i) {
        const cv::Size size(std::max(1, int(std::lround(picture.width * scales[i]))),
                            std::max(1, int(std::lround(picture.height * scales[i]))));
        passes[i] = image.region(picture, 3, size);
    });

    std::vector<std::vector<DetectedFace>> found(regions.size());
    tbb::parallel_for(std::size_t{0}, regions.size(), [&](std::size_t i) {
        const auto& [tile, pass] = regions[i];
        const double scale = scales[pass];
        const cv::Mat& shrunk = passes[pass];
        const cv::Point corner(int(std::lround(tile.x * scale)), int(std::lround(tile.y * scale)));
        const cv::Rect view = cv::Rect(corner, cv::Size(int(std::lround(tile.width * scale)), int(std::lround(tile.height * scale)))) &
                              cv::Rect({}, shrunk.size());
        for (DetectedFace& face : network_->candidates(shrunk(view), kMinScore)) {
            // Back to the picture's pixels, relative to the tile's corner.
            face.box = cv::Rect2d((face.box.x + corner.x) / scale - tile.x, (face.box.y + corner.y) / scale - tile.y,
                                  face.box.width / scale, face.box.height / scale);
            if (i > 0 && leftToOtherRegions(face.box, tile, picture.size())) continue;
            face.box.x += tile.x + picture.x;
            face.box.y += tile.y + picture.y;
            found[i].push_back(face);
        }
    });

    std::vector<DetectedFace> all;
    for (auto& list : found) all.insert(all.end(), list.begin(), list.end());
    std::vector<DetectedFace> faces = dropContainedFaces(weightedNonMaxSuppression(std::move(all), kSuppressionIoU));
    for (DetectedFace& face : faces) face.box = platformBoxFromLandmarkBox(landmarkBoxFromNetworkBox(face.box));
    return faces;
}

}  // namespace vn
