#include "Vision/engine/BlazeFaceNetwork.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "Vision/engine/OnnxSession.h"

namespace vn {
namespace {

// Anchors of the two output layers: a 16x16 grid with 2 anchors a cell (stride 16), then an 8x8
// grid with 6 anchors a cell (stride 32); unit-size anchors centred in their cells, row by row.
struct Anchor {
    float cx, cy;
};

std::vector<Anchor> layerAnchors(int grid, int perCell) {
    std::vector<Anchor> anchors;
    anchors.reserve(static_cast<std::size_t>(grid * grid * perCell));
    for (int y = 0; y < grid; ++y)
        for (int x = 0; x < grid; ++x)
            for (int k = 0; k < perCell; ++k) anchors.push_back({(x + 0.5f) / grid, (y + 0.5f) / grid});
    return anchors;
}

float sigmoid(float logit) { return 1.0f / (1.0f + std::exp(-std::clamp(logit, -100.0f, 100.0f))); }

}  // namespace

struct BlazeFaceNetwork::Impl {
    Impl(const std::string& runtimePath, const std::vector<unsigned char>& modelBytes)
        : session(runtimePath, modelBytes) {}
    OnnxSession session;
    const std::vector<Anchor> anchors16 = layerAnchors(16, 2);
    const std::vector<Anchor> anchors8 = layerAnchors(8, 6);
};

BlazeFaceNetwork::BlazeFaceNetwork(const std::string& runtimePath, const std::vector<unsigned char>& modelBytes)
    : impl_(std::make_unique<Impl>(runtimePath, modelBytes)) {}

BlazeFaceNetwork::~BlazeFaceNetwork() = default;

std::vector<DetectedFace> BlazeFaceNetwork::candidates(UprightImage& image, const cv::Rect& region,
                                                      float minScore) const {
    if (region.empty()) return {};
    // Letterbox: scale the longer side to 256, centre, pad with black; RGB in [-1, 1], NHWC.
    const double scale = double(kInputSize) / std::max(region.width, region.height);
    const cv::Size fitted(std::max(1, int(std::lround(region.width * scale))),
                          std::max(1, int(std::lround(region.height * scale))));
    const cv::Point pad((kInputSize - fitted.width) / 2, (kInputSize - fitted.height) / 2);
    cv::Mat letterboxed(kInputSize, kInputSize, CV_8UC3, cv::Scalar::all(0));
    image.region(region, 3, fitted).copyTo(letterboxed(cv::Rect(pad, fitted)));
    cv::Mat input(kInputSize, kInputSize, CV_32FC3);
    cv::cvtColor(letterboxed, letterboxed, cv::COLOR_BGR2RGB);
    letterboxed.convertTo(input, CV_32F, 1.0 / 127.5, -1.0);
    const std::vector<FloatTensor> outs = impl_->session.run(input.ptr<float>(), {1, kInputSize, kInputSize, 3});

    // Outputs by shape: scores (1 x n x 1) and regressors (1 x n x 16) for n = 512 and 384.
    const FloatTensor* scores[2] = {};
    const FloatTensor* boxes[2] = {};
    for (const FloatTensor& o : outs) {
        if (o.shape.size() != 3) continue;
        const int layer = o.shape[1] == 512 ? 0 : o.shape[1] == 384 ? 1 : -1;
        if (layer < 0 || (o.shape[2] != 1 && o.shape[2] != 16)) continue;
        (o.shape[2] == 1 ? scores : boxes)[layer] = &o;
    }
    if (!scores[0] || !scores[1] || !boxes[0] || !boxes[1]) throw EngineError("face model: unexpected outputs");

    std::vector<DetectedFace> found;
    const std::vector<Anchor>* anchors[2] = {&impl_->anchors16, &impl_->anchors8};
    for (int layer = 0; layer < 2; ++layer) {
        const float* s = scores[layer]->values.data();
        const float* r = boxes[layer]->values.data();
        for (std::size_t i = 0; i < anchors[layer]->size(); ++i) {
            const float score = sigmoid(s[i]);
            if (score < minScore) continue;
            const float* v = r + 16 * i;
            const Anchor& a = (*anchors[layer])[i];
            const double cx = a.cx * kInputSize + v[0], cy = a.cy * kInputSize + v[1];
            const double w = v[2], h = v[3];
            // Back from the letterbox to the picture's pixels.
            found.push_back({cv::Rect2d((cx - w / 2 - pad.x) / scale, (cy - h / 2 - pad.y) / scale, w / scale, h / scale),
                             score});
        }
    }
    return found;
}

}  // namespace vn
